// @vitest-environment happy-dom
import { afterEach, describe, expect, it } from 'vitest';
import { flushSync, mount, unmount } from 'svelte';
import ConfirmButton from './ConfirmButton.svelte';

let target: HTMLElement;
let app: Record<string, unknown> | undefined;

function render(onconfirm: () => void) {
  target = document.createElement('div');
  document.body.append(target);
  app = mount(ConfirmButton, {
    target,
    props: { label: 'Reset', title: 'Reset progress', prompt: 'Reset it?', onconfirm },
  });
  flushSync();
}

const buttons = () => [...target.querySelectorAll('button')];
const click = (b: HTMLButtonElement) => {
  b.click();
  flushSync();
};

afterEach(() => {
  if (app) unmount(app);
  target.remove();
});

describe('ConfirmButton', () => {
  it('asks before acting, then returns to rest', () => {
    let runs = 0;
    render(() => runs++);
    expect(buttons().map((b) => [b.textContent, b.className, b.title])).toEqual([
      ['Reset', 'btn btn-ghost confirm-btn', 'Reset progress'],
    ]);
    click(buttons()[0]);
    expect(target.querySelector('.confirm-inline .confirm-prompt')?.textContent).toBe('Reset it?');
    expect(buttons().map((b) => [b.textContent, b.className, b.title])).toEqual([
      ['✓', 'btn btn-danger confirm-btn', 'Reset it?'],
      ['✕', 'btn btn-ghost confirm-btn', 'Cancel'],
    ]);
    click(buttons()[0]);
    expect(runs).toBe(1);
    expect(buttons().map((b) => b.textContent)).toEqual(['Reset']);
  });

  it('cancel returns without acting', () => {
    let runs = 0;
    render(() => runs++);
    click(buttons()[0]);
    click(buttons()[1]);
    expect(runs).toBe(0);
    expect(target.querySelector('.confirm-inline')).toBeNull();
    expect(buttons().map((b) => b.textContent)).toEqual(['Reset']);
  });
});

// @vitest-environment happy-dom
import { afterEach, describe, expect, it, vi } from 'vitest';
import { flushSync, mount, unmount, type Component } from 'svelte';
import { m } from '$lib/paraglide/messages.js';
import { registerTabView } from '$lib/tabs/registry';
import BuildTab from './BuildTab.svelte';
import { MainPageState } from './page.svelte';

// A build view that cannot draw a build that names no class: it renders nothing otherwise.
const FussyView = ((_anchor: unknown, props: { build: Record<string, unknown> | null }) => {
  if (props.build && !props.build.className) throw new Error('no class');
}) as unknown as Component;

let target: HTMLElement;
let app: Record<string, unknown> | undefined;
let page: MainPageState;

afterEach(() => {
  if (app) unmount(app);
  page.dispose();
  target.remove();
  localStorage.clear();
  vi.restoreAllMocks();
});

describe('build tab render guard', () => {
  it.each<[string, Record<string, unknown>, boolean]>([
    ['a build the view draws', { name: 'Witch', className: 'Witch' }, false],
    ['a build the view cannot draw', { name: 'Broken' }, true],
  ])('%s', (_name, build, fails) => {
    vi.spyOn(console, 'error').mockImplementation(() => {});
    registerTabView('build', FussyView);
    page = new MainPageState();
    page.currentBuild = build;
    target = document.createElement('div');
    document.body.append(target);
    app = mount(BuildTab, { target, props: { page } });
    flushSync();
    const box = () => target.querySelector('.build-view-main .build-error');
    expect(box() !== null).toBe(fails);
    if (!fails) return;
    expect(box()?.querySelector('p')?.textContent).toBe(m.build_render_error());
    box()?.querySelector('button')?.click();
    flushSync();
    expect(box()).toBeNull();
    expect(page.currentBuild).toBeNull();
    expect(page.heldBuild).toEqual(build);
    expect(target.querySelector('.undo-bar[role="status"]')).not.toBeNull();
  });
});

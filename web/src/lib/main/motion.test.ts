import { describe, expect, it } from 'vitest';
import { watchMotion, type MotionEnv } from './motion';

function fakeEnv() {
  const doc = new EventTarget() as EventTarget & { visibilityState: DocumentVisibilityState };
  doc.visibilityState = 'visible';
  const media = new EventTarget() as EventTarget & { matches: boolean };
  media.matches = false;
  const env: MotionEnv = {
    document: doc as unknown as MotionEnv['document'],
    matchMedia: () => media as unknown as ReturnType<MotionEnv['matchMedia']>,
  };
  const setHidden = (hidden: boolean) => {
    doc.visibilityState = hidden ? 'hidden' : 'visible';
    doc.dispatchEvent(new Event('visibilitychange'));
  };
  const setReduced = (reduced: boolean) => {
    media.matches = reduced;
    media.dispatchEvent(new Event('change'));
  };
  return { env, setHidden, setReduced };
}

describe('watchMotion', () => {
  it.each([
    ['while the page is hidden', (f: ReturnType<typeof fakeEnv>, on: boolean) => f.setHidden(on)],
    [
      'while reduced motion is asked for',
      (f: ReturnType<typeof fakeEnv>, on: boolean) => f.setReduced(on),
    ],
  ])('stands still %s, and moves again afterwards', (_, set) => {
    const f = fakeEnv();
    const seen: boolean[] = [];
    const stop = watchMotion((moving) => seen.push(moving), f.env);
    set(f, true);
    set(f, true);
    set(f, false);
    expect(seen).toEqual([true, false, true]);
    stop();
    set(f, true);
    expect(seen).toEqual([true, false, true]);
  });

  it('stands still from the start when reduced motion is asked for, hidden or not', () => {
    const f = fakeEnv();
    f.setReduced(true);
    const seen: boolean[] = [];
    const stop = watchMotion((moving) => seen.push(moving), f.env);
    f.setHidden(true);
    f.setHidden(false);
    expect(seen).toEqual([false]);
    stop();
  });
});

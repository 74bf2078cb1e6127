import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { startStepper, STEPS_PER_SECOND, STEPS_PER_TURN, type StepperEnv } from './stepper';

function fakeEnv() {
  const doc = new EventTarget() as EventTarget & { visibilityState: DocumentVisibilityState };
  doc.visibilityState = 'visible';
  const media = new EventTarget() as EventTarget & { matches: boolean };
  media.matches = false;
  const env: StepperEnv = {
    document: doc as unknown as StepperEnv['document'],
    matchMedia: () => media as unknown as ReturnType<StepperEnv['matchMedia']>,
    setInterval: (fn, ms) => setInterval(fn, ms),
    clearInterval: (id) => clearInterval(id as ReturnType<typeof setInterval>),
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

beforeEach(() => vi.useFakeTimers());
afterEach(() => vi.useRealTimers());

describe('startStepper', () => {
  it('steps a few times a second and wraps around the turn', () => {
    const { env } = fakeEnv();
    const steps: number[] = [];
    const stop = startStepper((s) => steps.push(s), env);
    vi.advanceTimersByTime(1000);
    expect(steps).toHaveLength(STEPS_PER_SECOND);
    expect(steps.at(-1)).toBe(STEPS_PER_SECOND % STEPS_PER_TURN);
    stop();
    vi.advanceTimersByTime(1000);
    expect(steps).toHaveLength(STEPS_PER_SECOND);
    expect(vi.getTimerCount()).toBe(0);
  });

  it.each([
    ['while the page is hidden', (f: ReturnType<typeof fakeEnv>, on: boolean) => f.setHidden(on)],
    [
      'while reduced motion is asked for',
      (f: ReturnType<typeof fakeEnv>, on: boolean) => f.setReduced(on),
    ],
  ])('stands still %s, and goes on afterwards', (_, set) => {
    const f = fakeEnv();
    let count = 0;
    const stop = startStepper(() => count++, f.env);
    set(f, true);
    expect(vi.getTimerCount()).toBe(0);
    vi.advanceTimersByTime(5000);
    expect(count).toBe(0);
    set(f, false);
    vi.advanceTimersByTime(1000);
    expect(count).toBe(STEPS_PER_SECOND);
    stop();
  });

  it('never starts when reduced motion is asked for from the start', () => {
    const f = fakeEnv();
    f.setReduced(true);
    let count = 0;
    const stop = startStepper(() => count++, f.env);
    vi.advanceTimersByTime(5000);
    expect(count).toBe(0);
    expect(vi.getTimerCount()).toBe(0);
    stop();
  });
});

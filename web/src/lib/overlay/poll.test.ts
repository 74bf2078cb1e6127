import { describe, expect, it } from 'vitest';
import { OverlayPoller, type OverlayPollTarget } from './poll';
import { INITIAL_OVERLAY_STATUS, parseOverlayStatus, type OverlayStatus } from './status.svelte';

type Step = Partial<OverlayStatus> | { error: string };

function fixture(steps: Step[], attachFails: boolean[] = []) {
  const calls: string[] = [];
  const state = { withoutGame: true, statusError: 'old', disposed: false };
  let attachedNow = false;
  const target: OverlayPollTarget = {
    get disposed() {
      return state.disposed;
    },
    async refresh() {
      const step = steps.shift() ?? {};
      calls.push('status');
      if ('error' in step) throw step.error;
      const status = { ...INITIAL_OVERLAY_STATUS, ...step };
      attachedNow = status.attached;
      return status;
    },
    async attach() {
      calls.push('attach');
      if (attachFails.shift()) throw 'Path of Exile 2 window not found';
      attachedNow = true;
    },
    async detach() {
      calls.push('detach');
      attachedNow = false;
    },
    setWithoutGame: (v) => (state.withoutGame = v),
    setStatusError: (t) => (state.statusError = t),
  };
  return { poller: new OverlayPoller(target), calls, state, attached: () => attachedNow };
}

describe('OverlayPoller', () => {
  it('attaches to a game that starts, retries a failed attach and detaches when it ends', async () => {
    const f = fixture(
      [
        {},
        { gameRunning: true },
        { gameRunning: true },
        { gameRunning: true, attached: true },
        { gameRunning: false, attached: true },
        {},
      ],
      [true, false],
    );
    const seen: string[][] = [];
    for (let i = 0; i < 6; i++) {
      f.calls.length = 0;
      await f.poller.poll();
      seen.push([...f.calls, f.poller.autoAttached ? 'auto' : '-']);
    }
    expect(seen).toEqual([
      ['status', '-'],
      ['status', 'attach', '-'],
      ['status', 'attach', 'auto'],
      ['status', 'auto'],
      ['status', 'detach', '-'],
      ['status', '-'],
    ]);
    expect(f.state.withoutGame).toBe(false);
  });

  it('copies the attached flag when the game is not running and it did not attach itself', async () => {
    const f = fixture([{ attached: true }, { gameRunning: false }]);
    await f.poller.poll();
    expect(f.poller.autoAttached).toBe(true);
    await f.poller.poll();
    expect(f.calls).toEqual(['status', 'status', 'detach']);
  });

  it.each<[string, Step]>([
    ['running', { standalone: true, gameRunning: true }],
    ['gone', { standalone: true, gameRunning: false }],
  ])('standalone with the game %s never attaches or detaches', async (_n, step) => {
    const f = fixture([step, step]);
    f.poller.autoAttached = true;
    await f.poller.poll();
    await f.poller.poll();
    expect(f.calls).toEqual(['status', 'status']);
  });

  it('shows a failing status as the error until a pass succeeds', async () => {
    const f = fixture([{ error: 'host busy' }, {}]);
    await f.poller.poll();
    expect(f.state.statusError).toBe('host busy');
    await f.poller.poll();
    expect(f.state.statusError).toBe('');
  });

  it('keeps the without-game choice while the game is not running', async () => {
    const f = fixture([{}]);
    await f.poller.poll();
    expect(f.state.withoutGame).toBe(true);
  });

  it('drops a pass while one is in flight and records no error after disposal', async () => {
    const f = fixture([{ error: 'late' }]);
    const first = f.poller.poll();
    const second = f.poller.poll();
    f.state.disposed = true;
    await second;
    await first;
    expect(f.calls).toEqual(['status']);
    expect(f.state.statusError).toBe('old');
    await f.poller.poll();
    expect(f.calls).toEqual(['status']);
  });
});

describe('parseOverlayStatus', () => {
  it.each<[unknown, OverlayStatus | 'error']>([
    [
      { gameRunning: true, transparent: false },
      { ...INITIAL_OVERLAY_STATUS, gameRunning: true, transparent: false },
    ],
    [{ attached: 'yes' }, INITIAL_OVERLAY_STATUS],
    [null, 'error'],
    ['text', 'error'],
  ])('%j', (value, expected) => {
    if (expected === 'error') expect(() => parseOverlayStatus(value)).toThrow();
    else expect(parseOverlayStatus(value)).toEqual(expected);
  });
});

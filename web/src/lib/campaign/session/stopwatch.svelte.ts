// The manual speedrun stopwatch (memory only) and the timer view's mode.
import { hostStoreGet, hostStoreSet } from '$lib/host';

export const TIMER_MODE_KEY = 'TALLOWMARK_TIMER_MODE_V1';
export const STOPWATCH_UNDO_MS = 8000;
export type TimerMode = 'manual' | 'campaign';

export interface Split {
  label: string;
  elapsed: number;
  delta: number;
}

interface Snapshot {
  state: 'idle' | 'running' | 'paused';
  splits: Split[];
  accumulated: number;
  since: number | null;
}

export function splitLabel(n: number): string {
  return n <= 10 ? `Act ${n}` : `Split ${n}`;
}

export class Stopwatch {
  state = $state<'idle' | 'running' | 'paused'>('idle');
  splits = $state.raw<Split[]>([]);
  accumulated = $state(0);
  since = $state<number | null>(null);
  #undo = $state.raw<Snapshot | null>(null);
  #undoTimer: ReturnType<typeof setTimeout> | undefined;

  constructor(private readonly now: () => number = Date.now) {}

  elapsed(now = this.now()): number {
    return this.since === null ? this.accumulated : this.accumulated + (now - this.since);
  }

  start(): void {
    if (this.state === 'running') return;
    this.since = this.now();
    this.state = 'running';
  }

  pause(): void {
    if (this.state !== 'running') return;
    this.accumulated = this.elapsed();
    this.since = null;
    this.state = 'paused';
  }

  toggle(): void {
    if (this.state === 'running') this.pause();
    else this.start();
  }

  split(): void {
    if (this.state !== 'running') return;
    const elapsed = this.elapsed();
    const last = this.splits[this.splits.length - 1];
    this.splits = [
      ...this.splits,
      {
        label: splitLabel(this.splits.length + 1),
        elapsed,
        delta: last ? elapsed - last.elapsed : 0,
      },
    ];
  }

  reset(): void {
    if (this.state !== 'idle' || this.splits.length) {
      this.#undo = {
        state: this.state,
        splits: this.splits,
        accumulated: this.accumulated,
        since: this.since,
      };
      clearTimeout(this.#undoTimer);
      this.#undoTimer = setTimeout(() => (this.#undo = null), STOPWATCH_UNDO_MS);
    }
    this.state = 'idle';
    this.accumulated = 0;
    this.since = null;
    this.splits = [];
  }

  get canUndo(): boolean {
    return this.#undo !== null;
  }

  undoReset(): void {
    const held = this.#undo;
    if (!held) return;
    clearTimeout(this.#undoTimer);
    this.#undo = null;
    this.state = held.state;
    this.splits = held.splits;
    this.accumulated = held.accumulated;
    this.since = held.since;
  }
}

class TimerModeStore {
  mode = $state<TimerMode>('manual');

  async load(): Promise<void> {
    const stored = await hostStoreGet(TIMER_MODE_KEY);
    if (stored === 'manual' || stored === 'campaign') this.mode = stored;
  }

  set(mode: TimerMode): void {
    this.mode = mode;
    void hostStoreSet(TIMER_MODE_KEY, mode);
  }
}

export const stopwatch = new Stopwatch();
export const timerMode = new TimerModeStore();

const pad = (n: number) => String(n).padStart(2, '0');

/** h:mm:ss from one hour on, else mm:ss; negative times as 0. */
export function clock(ms: number): string {
  const total = Math.max(0, Math.floor(ms / 1000));
  const h = Math.floor(total / 3600);
  const m = Math.floor((total % 3600) / 60);
  const s = total % 60;
  return h > 0 ? `${h}:${pad(m)}:${pad(s)}` : `${pad(m)}:${pad(s)}`;
}

/** The stopwatch's display: the clock with hundredths. */
export function stopwatchClock(ms: number): string {
  const cc = Math.floor((Math.max(0, ms) % 1000) / 10);
  return `${clock(ms)}.${pad(cc)}`;
}

/** Session rows: h:mm:ss, or m:ss with unpadded minutes below one hour. */
export function sessionClock(ms: number): string {
  const total = Math.max(0, Math.floor(ms / 1000));
  const h = Math.floor(total / 3600);
  const m = Math.floor((total % 3600) / 60);
  const s = total % 60;
  return h > 0 ? `${h}:${pad(m)}:${pad(s)}` : `${m}:${pad(s)}`;
}

/** Session tiles: value and unit pairs. */
export function sessionTile(ms: number): [string, string][] {
  const total = Math.max(0, Math.floor(ms / 1000));
  const h = Math.floor(total / 3600);
  const m = Math.floor((total % 3600) / 60);
  return h > 0
    ? [
        [String(h), 'h'],
        [pad(m), 'min'],
      ]
    : [
        [String(m), 'min'],
        [pad(total % 60), 's'],
      ];
}

// The campaign timer: one run of the campaign split by act, moved by the log's act banners and by
// the act 5 and 6 areas. Kept in the host store.
import { hostStoreGet, hostStoreRemove, hostStoreSet } from '$lib/host';
import { actBanner } from '../log/grammar';
import { TIMER_SEGMENTS } from '../route/route';
import { isRecord } from '../storage';

export const CAMPAIGN_TIMER_KEY = 'TALLOWMARK_CAMPAIGN_TIMER_V1';
export const TIMER_UNDO_MS = 8000;
const SEGMENT_COUNT = 6;

export interface TimerSegment {
  key: string;
  label: string;
  start: number | null;
  end: number | null;
}

interface TimerState {
  running: boolean;
  startMs: number | null;
  stopMs: number | null;
  currentIndex: number;
  segments: TimerSegment[];
}

const freshSegments = (): TimerSegment[] =>
  TIMER_SEGMENTS.slice(0, SEGMENT_COUNT).map((s) => ({ ...s, start: null, end: null }));

const numberOrNull = (v: unknown) => (typeof v === 'number' && Number.isFinite(v) ? v : null);

/** The stored text as a timer state, or null when it is unusable (six segments or nothing). */
export function parseTimerState(text: string | null): TimerState | null {
  if (text === null) return null;
  try {
    const value: unknown = JSON.parse(text);
    if (
      !isRecord(value) ||
      !Array.isArray(value.segments) ||
      value.segments.length !== SEGMENT_COUNT
    )
      return null;
    const segments = freshSegments().map((base, i) => {
      const s: unknown = (value.segments as unknown[])[i];
      return isRecord(s)
        ? { ...base, start: numberOrNull(s.start), end: numberOrNull(s.end) }
        : base;
    });
    return {
      running: value.running === true,
      startMs: numberOrNull(value.startMs),
      stopMs: numberOrNull(value.stopMs),
      currentIndex: typeof value.currentIndex === 'number' ? value.currentIndex : -1,
      segments,
    };
  } catch {
    return null;
  }
}

export class CampaignTimer {
  running = $state(false);
  startMs = $state<number | null>(null);
  stopMs = $state<number | null>(null);
  currentIndex = $state(-1);
  segments = $state.raw<TimerSegment[]>(freshSegments());
  #undo = $state.raw<TimerState | null>(null);
  #undoTimer: ReturnType<typeof setTimeout> | undefined;
  #loaded: Promise<void> | undefined;

  constructor(private readonly now: () => number = Date.now) {}

  load(): Promise<void> {
    this.#loaded ??= hostStoreGet(CAMPAIGN_TIMER_KEY).then((text) => {
      const state = parseTimerState(text);
      if (state) this.#apply(state);
    });
    return this.#loaded;
  }

  #snapshot(): TimerState {
    return {
      running: this.running,
      startMs: this.startMs,
      stopMs: this.stopMs,
      currentIndex: this.currentIndex,
      segments: this.segments.map((s) => ({ ...s })),
    };
  }

  #apply(state: TimerState): void {
    this.running = state.running;
    this.startMs = state.startMs;
    this.stopMs = state.stopMs;
    this.currentIndex = state.currentIndex;
    this.segments = state.segments;
  }

  #save(): void {
    void hostStoreSet(CAMPAIGN_TIMER_KEY, JSON.stringify(this.#snapshot()));
  }

  start(): void {
    if (this.running) return;
    const now = this.now();
    if (this.startMs !== null) {
      const paused = this.stopMs !== null ? now - this.stopMs : 0;
      const shift = (v: number | null) => (v === null ? null : v + paused);
      this.startMs += paused;
      this.segments = this.segments.map((s, i) => ({
        ...s,
        start: shift(s.start),
        end: i === this.currentIndex ? null : shift(s.end),
      }));
    } else {
      this.startMs = now;
      this.currentIndex = 0;
      this.segments = freshSegments().map((s, i) => (i === 0 ? { ...s, start: now } : s));
    }
    this.stopMs = null;
    this.running = true;
    this.#save();
  }

  stop(): void {
    if (!this.running) return;
    const now = this.now();
    this.stopMs = now;
    this.segments = this.segments.map((s, i) =>
      i === this.currentIndex && s.end === null ? { ...s, end: now } : s,
    );
    this.running = false;
    this.#save();
  }

  toggle(): void {
    if (this.running) this.stop();
    else this.start();
  }

  reset(): void {
    if (this.startMs !== null) {
      this.#undo = this.#snapshot();
      clearTimeout(this.#undoTimer);
      this.#undoTimer = setTimeout(() => (this.#undo = null), TIMER_UNDO_MS);
    }
    this.#apply({
      running: false,
      startMs: null,
      stopMs: null,
      currentIndex: -1,
      segments: freshSegments(),
    });
    void hostStoreRemove(CAMPAIGN_TIMER_KEY);
  }

  undoReset(): void {
    const held = this.#undo;
    if (!held) return;
    clearTimeout(this.#undoTimer);
    this.#undo = null;
    this.#apply(held);
    this.#save();
  }

  canUndo(): boolean {
    return this.#undo !== null;
  }

  #moveTo(i: number, t: number): void {
    if (!this.running || i <= this.currentIndex || this.startMs === null || t < this.startMs)
      return;
    const open = this.currentIndex;
    this.segments = this.segments.map((s, k) =>
      k === open ? { ...s, end: t } : k === i ? { ...s, start: t } : s,
    );
    this.currentIndex = i;
    this.#save();
  }

  handleScene(name: string, t: number): void {
    const n = actBanner(name);
    if (n !== null && n >= 1 && n <= SEGMENT_COUNT) this.#moveTo(n - 1, t);
  }

  handleAreaId(areaId: string, t: number): void {
    if (areaId.startsWith('G5_')) this.#moveTo(4, t);
    else if (areaId.startsWith('G6_')) this.#moveTo(5, t);
  }

  /** Total time: 0 before a start, up to now while running, start to stop after a stop. */
  total(now: number): number {
    if (this.startMs === null) return 0;
    return Math.max(0, (this.running ? now : (this.stopMs ?? now)) - this.startMs);
  }
}

export const campaignTimer = new CampaignTimer();

import { afterEach, describe, expect, it, vi } from 'vitest';
import { foldLines, type SessionRecord } from './session-stats.svelte';
import {
  clock,
  sessionClock,
  sessionTile,
  splitLabel,
  Stopwatch,
  stopwatchClock,
} from './stopwatch.svelte';

const line = (hm: string, text: string) => `2026/12/30 ${hm}:00 1 abc [INFO Client 7] ${text}`;
const area = (hm: string, id: string, seed = 1) =>
  `2026/12/30 ${hm}:00 1 abc [DEBUG Client 7] Generating level 70 area "${id}" with seed ${seed}`;
const minutes = (n: number) => n * 60_000;
const fold = (lines: string[], start: SessionRecord | null = null, name: string | null = null) =>
  foldLines(start, lines, name)!;

describe('session statistics', () => {
  it('a gap of 35 minutes starts a new session that takes its own line', () => {
    const r = fold([line('10:00', 'x'), line('10:35', ': Anna (Witch) is now level 12')]);
    expect(r.startMs).toBe(new Date(2026, 11, 30, 10, 35).getTime());
    expect(r.levelFrom).toBe(11);
    expect(r.levelTo).toBe(12);
  });

  it.each([
    [11, 0],
    [9, minutes(9)],
  ])('a gap of %i minutes counts %i ms', (gap, counted) => {
    const end = `10:${String(gap).padStart(2, '0')}`;
    expect(fold([line('10:00', 'x'), line(end, 'y')]).activeMs).toBe(counted);
  });

  it('an unfocused game counts for ten minutes after it lost focus', () => {
    const r = fold([
      line('10:00', '[WINDOW] Lost focus'),
      line('10:05', 'x'),
      line('10:14', 'y'),
      line('10:20', 'z'),
    ]);
    expect(r.activeMs).toBe(minutes(10));
    const back = fold([line('10:21', '[WINDOW] Gained focus'), line('10:25', 'x')], r);
    expect(back.activeMs).toBe(minutes(10) + minutes(4));
  });

  it('AFK stops the count until it is off again', () => {
    const r = fold([
      line('10:00', ': AFK mode is now ON. Autoreply "back soon"'),
      line('10:05', 'x'),
      line('10:06', ': AFK mode is now OFF.'),
      line('10:08', 'y'),
    ]);
    expect(r.activeMs).toBe(minutes(2));
  });

  it('one map instance makes one run; the 51st map drops the oldest', () => {
    const r = fold([area('10:00', 'MapAzmerianRanges', 7), area('10:01', 'MapAzmerianRanges', 7)]);
    expect(r.runs).toHaveLength(1);
    const many = fold(Array.from({ length: 51 }, (_, i) => area('11:00', `MapX`, i + 1)));
    expect(many.runs).toHaveLength(50);
    expect(many.runs[0].seed).toBe(2);
  });

  it('counts deaths of the tracked character only, and every death before it is known', () => {
    const deaths = [
      line('10:00', ': Bob has been slain.'),
      line('10:01', ': Anna has been slain.'),
    ];
    expect(fold(deaths, null, 'Anna').deaths).toBe(1);
    expect(fold(deaths).deaths).toBe(2);
  });

  it('a first level-up to 12 gives 11 → 12; later ones move only the right side', () => {
    const r = fold([
      line('10:00', ': Anna (Witch) is now level 12'),
      line('10:01', ': Anna (Witch) is now level 13'),
      line('10:02', ': Bob (Monk) is now level 40'),
    ]);
    expect([r.levelFrom, r.levelTo, r.character]).toEqual([11, 13, 'Anna']);
  });

  it('time in an area goes to its zone, named by the scene that follows', () => {
    const r = fold([
      area('10:00', 'MapA'),
      line('10:00', '[SCENE] Set Source [Azmerian Ranges]'),
      line('10:04', 'x'),
    ]);
    expect(r.zones.MapA).toEqual({ name: 'Azmerian Ranges', ms: minutes(4) });
    expect(r.runs[0]).toMatchObject({ name: 'Azmerian Ranges', activeMs: minutes(4) });
  });

  it('skips lines without a timestamp', () => {
    expect(foldLines(null, ['[INFO Client 7] : Anna has been slain.'], null)).toBeNull();
  });
});

describe('stopwatch', () => {
  afterEach(() => vi.useRealTimers());

  it('splits only while running, labels the eleventh split "Split 11"', () => {
    let now = 0;
    const w = new Stopwatch(() => now);
    w.split();
    expect(w.splits).toEqual([]);
    w.start();
    for (let i = 1; i <= 11; i++) {
      now = i * 1000;
      w.split();
    }
    expect(w.splits[10]).toEqual({ label: 'Split 11', elapsed: 11_000, delta: 1000 });
    w.pause();
    w.split();
    expect(w.splits).toHaveLength(11);
    expect([splitLabel(10), splitLabel(11)]).toEqual(['Act 10', 'Split 11']);
  });

  it('reset then undo within 8 seconds restores splits and time', () => {
    vi.useFakeTimers();
    let now = 0;
    const w = new Stopwatch(() => now);
    w.start();
    now = 5000;
    w.split();
    w.reset();
    vi.advanceTimersByTime(7999);
    now = 9000;
    w.undoReset();
    expect(w.splits).toHaveLength(1);
    expect(w.elapsed()).toBe(9000);
    w.reset();
    vi.advanceTimersByTime(8000);
    w.undoReset();
    expect(w.state).toBe('idle');
  });

  it.each([
    [3_725_000, clock, '1:02:05'],
    [65_000, clock, '01:05'],
    [-5, clock, '00:00'],
    [65_430, stopwatchClock, '01:05.43'],
    [3_725_000, sessionClock, '1:02:05'],
    [65_000, sessionClock, '1:05'],
  ])('%i ms shows as %s', (ms, format, text) => expect(format(ms)).toBe(text));

  it('session tiles pair numbers with units', () => {
    expect(sessionTile(3_725_000)).toEqual([
      ['1', 'h'],
      ['02', 'min'],
    ]);
    expect(sessionTile(65_000)).toEqual([
      ['1', 'min'],
      ['05', 's'],
    ]);
  });
});

// @vitest-environment happy-dom
import { beforeEach, describe, expect, it, vi } from 'vitest';

const host = vi.hoisted(() => ({
  characters: [] as unknown[],
  store: new Map<string, string>(),
}));
vi.mock('$lib/host', () => ({
  invoke: vi.fn(async (cmd: string) => {
    if (cmd === 'log_characters') return structuredClone(host.characters);
    throw `no ${cmd}`;
  }),
  hostStoreGet: vi.fn(async (key: string) => host.store.get(key) ?? null),
  hostStoreSet: vi.fn(async (key: string, value: string) => void host.store.set(key, value)),
  hostStoreRemove: vi.fn(async (key: string) => void host.store.delete(key)),
}));

import { CampaignGuide } from '../guide/guide.svelte';
import { CampaignProgress } from '../guide/progress.svelte';
import { PermanentRewardsStore } from '../rewards/store.svelte';
import { ActiveCharacterStore, type LogCharacter } from './character.svelte';
import { CampaignTimer, CAMPAIGN_TIMER_KEY, parseTimerState } from './timer.svelte';

const T0 = new Date(2026, 11, 30, 10, 0, 0).getTime();

function character(name: string, level: number, extra: Partial<LogCharacter> = {}): LogCharacter {
  return {
    name,
    class: 'Witch',
    level,
    lastSeen: '2026/12/30 09:00:00',
    areas: ['G1_1', 'G1_2'],
    zones: ['G1_1', 'G1_2'],
    rewards: [],
    passives: [],
    own: true,
    named: true,
    party: false,
    ...extra,
  };
}

async function store(list: LogCharacter[]) {
  host.characters = list;
  const guide = new CampaignGuide();
  guide.load();
  const progress = new CampaignProgress(guide);
  progress.load();
  const rewards = new PermanentRewardsStore();
  rewards.load();
  const s = new ActiveCharacterStore(guide, progress, rewards, () => T0);
  s.selectGame('poe2');
  await s.chooseFromLog('/log/Client.txt');
  return { s, guide, progress, rewards };
}

beforeEach(() => {
  localStorage.clear();
  host.store.clear();
});

describe('active character', () => {
  it('a login into the first area with a level-40 character awaits a new one', async () => {
    const { s, guide } = await store([character('Old', 40, { areas: ['G1_2'] })]);
    expect(s.current?.name).toBe('Old');
    s.onAreaEntered('G1_1', 1, T0 + 1000, true);
    expect(s.current).toBeNull();
    expect(guide.position).toBe(0);
    // Another name at level 5 while waiting changes nothing.
    s.onLevelUp('Stranger', 'Monk', 5, T0 + 2000, false);
    expect(s.current).toBeNull();
    s.onLevelUp('Fresh', 'Witch', 2, T0 + 3000, false);
    expect(s.current?.name).toBe('Fresh');
    expect(s.record('Fresh')?.own).toBe(true);
    expect(s.newOwnName).toBe('Fresh');
  });

  it('logging back into another area before any level-up brings the old character back', async () => {
    const { s } = await store([character('Old', 40, { areas: ['G1_2'] })]);
    s.onAreaEntered('G1_1', 1, T0 + 1000, true);
    expect(s.current).toBeNull();
    s.onAreaEntered('G2_1', 30, T0 + 2000, true);
    expect(s.current?.name).toBe('Old');
  });

  it('coming back to a character after a false new-character start keeps its own ticks', async () => {
    const { s, progress, rewards } = await store([character('Old', 40, { areas: ['G2_1'] })]);
    progress.toggle('riv_1');
    rewards.toggle('res_cold');
    s.onAreaEntered('G1_1', 1, T0 + 1000, true);
    expect(s.current).toBeNull();
    expect([progress.has('riv_1'), rewards.collected.has('res_cold')]).toEqual([false, false]);
    s.onAreaEntered('G2_1', 30, T0 + 2000, true);
    expect(s.current?.name).toBe('Old');
    expect([progress.has('riv_1'), rewards.collected.has('res_cold')]).toEqual([true, true]);
  });

  it('a party member never takes over an own character found by the log; two new ones are twins', async () => {
    const { s } = await store([character('Old', 40, { areas: ['G1_2'] })]);
    s.onAreaEntered('G1_1', 1, T0 + 1000, true);
    s.onLevelUp('Mine', 'Witch', 2, T0 + 2000, false);
    s.onLevelUp('Friend', 'Monk', 2, T0 + 2100, false);
    for (let i = 0; i < 5; i++) s.onLevelUp('Friend', 'Monk', 3 + i, T0 + 3000 + i, false);
    expect(s.current?.name).toBe('Mine');
    expect(s.partyNames.has('Friend')).toBe(true);
    expect(JSON.parse(localStorage.getItem('CW_CHARACTER_TWINS_V1')!)).toEqual({
      Mine: ['Friend'],
      Friend: ['Mine'],
    });
  });

  it('a hand choice stays while other level-ups do not outnumber it', async () => {
    const { s } = await store([
      character('A', 10),
      character('B', 20, { named: false, own: false }),
    ]);
    await s.chooseCharacter('B');
    expect(s.current?.name).toBe('B');
    expect(s.current?.chosenAt).toBeDefined();
    s.onLevelUp('A', 'Witch', 11, T0 + 5000, false);
    expect(s.current?.name).toBe('B');
    s.onLevelUp('A', 'Witch', 12, T0 + 6000, false);
    s.onLevelUp('A', 'Witch', 13, T0 + 7000, false);
    expect(s.current?.name).toBe('A');
  });

  it('the next scan keeps a hand choice only while the log is older than the choice', async () => {
    const { s } = await store([character('A', 10), character('B', 20, { own: false })]);
    await s.chooseCharacter('B');
    await s.chooseFromLog('/log/Client.txt');
    expect(s.current?.name).toBe('B');
    host.characters = [character('A', 11, { lastSeen: '2027/01/05 10:00:00' }), character('B', 20)];
    await s.chooseFromLog('/log/Client.txt');
    expect(s.current?.name).toBe('A');
  });

  it('an area event older than the last scan does not change the areas', async () => {
    const { s } = await store([character('A', 10)]);
    s.onAreaEntered('G1_4', 10, T0 - 1001, false);
    expect(s.record('A')?.areas).toEqual(['G1_1', 'G1_2']);
    s.onAreaEntered('G1_4', 10, T0 - 999, false);
    expect(s.lastArea).toBe('G1_4');
  });

  it('an area far above the character is not added, unless it is a town of the campaign', async () => {
    const { s } = await store([character('A', 10)]);
    s.onAreaEntered('G3_1', 40, T0 + 1, false);
    s.onAreaEntered('G3_town', 40, T0 + 2, false);
    s.onAreaEntered('P1_Town', 60, T0 + 3, false);
    expect(s.record('A')?.areas).toEqual(['G1_1', 'G1_2', 'G3_town']);
  });

  it('passives keep one entry per id, at the last allocation', async () => {
    const { s } = await store([character('A', 10)]);
    s.onPassive(true, 'a');
    s.onPassive(true, 'b');
    s.onPassive(false, 'a');
    s.onPassive(true, 'a');
    expect(s.passives).toEqual(['b', 'a']);
  });
});

describe('campaign timer', () => {
  function timer() {
    let now = T0;
    const t = new CampaignTimer(() => now);
    return { t, at: (ms: number) => (now = T0 + ms) };
  }

  it('a pause does not count, and the open act segment goes on', () => {
    const { t, at } = timer();
    t.start();
    at(60_000);
    t.stop();
    at(660_000);
    expect(t.total(T0 + 660_000)).toBe(60_000);
    t.start();
    at(720_000);
    expect(t.total(T0 + 720_000)).toBe(120_000);
    expect(t.segments[0].end).toBeNull();
    expect(t.segments[0].start).toBe(T0 + 600_000);
  });

  it('moves forward by act banners and act 5 and 6 areas, never back', () => {
    const { t, at } = timer();
    t.start();
    at(1000);
    t.handleScene('Act 4', T0 + 1000);
    expect(t.currentIndex).toBe(3);
    t.handleScene('Atto 3', T0 + 2000);
    expect(t.currentIndex).toBe(3);
    t.handleAreaId('G5_1', T0 + 3000);
    expect(t.currentIndex).toBe(4);
    expect(t.segments[3]).toMatchObject({ start: T0 + 1000, end: T0 + 3000 });
  });

  it('reset is undone within 8 seconds only', () => {
    vi.useFakeTimers();
    try {
      const { t } = timer();
      t.start();
      t.reset();
      expect(t.startMs).toBeNull();
      expect(t.canUndo()).toBe(true);
      t.undoReset();
      expect(t.startMs).toBe(T0);
      t.reset();
      vi.advanceTimersByTime(8000);
      t.undoReset();
      expect(t.startMs).toBeNull();
    } finally {
      vi.useRealTimers();
    }
  });

  it('keeps a stored state only with six segments', async () => {
    const six = {
      running: true,
      startMs: 5,
      stopMs: null,
      currentIndex: 1,
      segments: Array(6).fill({ start: 1, end: null }),
    };
    expect(parseTimerState(JSON.stringify(six))?.segments[0]).toEqual({
      key: 'act1',
      label: 'Act 1',
      start: 1,
      end: null,
    });
    expect(parseTimerState(JSON.stringify({ ...six, segments: Array(10).fill({}) }))).toBeNull();
    expect(parseTimerState('{')).toBeNull();
    host.store.set(CAMPAIGN_TIMER_KEY, JSON.stringify(six));
    const t = new CampaignTimer();
    await t.load();
    expect(t.running).toBe(true);
  });
});

describe('areas outside the route', () => {
  it('learns an interlude area’s name from the scene after it, and answers it as current', async () => {
    const { UnchartedAreas, unchartedAct } = await import('./uncharted.svelte');
    const areas = new UnchartedAreas();
    areas.learn([
      '2026/12/30 10:00:00 1 a [DEBUG Client 7] Generating level 45 area "P2_6" with seed 1',
      '2026/12/30 10:00:01 1 a [INFO Client 7] [SCENE] Set Source [(null)]',
      '2026/12/30 10:00:02 1 a [INFO Client 7] [SCENE] Set Source [Qimah]',
      '2026/12/30 10:00:03 1 a [DEBUG Client 7] Generating level 20 area "G2_1" with seed 1',
      '2026/12/30 10:00:04 1 a [INFO Client 7] [SCENE] Set Source [Vastiri Outskirts]',
    ]);
    expect(areas.current('P2_6')).toEqual({
      id: 'P2_6',
      name: 'Qimah',
      level: 45,
      town: false,
      act: 106,
    });
    expect(areas.current('P2_Town')?.name).toBe('');
    expect(areas.current('G2_1')).toBeNull();
    expect(unchartedAct('G7_1')).toBe(7);
    expect(JSON.parse(localStorage.getItem('CW_UNCHARTED_AREAS_V1')!)).toEqual({
      P2_6: { name: 'Qimah', level: 45 },
    });
  });
});

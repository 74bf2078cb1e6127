// @vitest-environment happy-dom
import { afterEach, describe, expect, it, vi } from 'vitest';
import { indexTree, readTreeData } from '../tree/data';
import sample from '../../../../static/data/poe2-passive.json';
import {
  gemIconUrl,
  guidePageUrl,
  isValidDocument,
  type GuideDocument,
  type GuidePhase,
} from './document';
import { guidePoints, guideProgress } from './guidePoints';
import { phaseForAct, phaseHere, type PhaseFacts } from './phase';
import { BY_CHARACTER_KEY, EMBEDDED, GuideStore, REMOTE_KEY } from './store.svelte';

vi.mock('$lib/host', () => ({ invoke: vi.fn() }));
const { invoke } = await import('$lib/host');

afterEach(() => {
  localStorage.clear();
  vi.mocked(invoke).mockReset();
});

const copy = (): GuideDocument => structuredClone(EMBEDDED);

describe('the embedded guides', () => {
  it('hold the seven guides with their phases, a build file on all but the last', () => {
    expect(isValidDocument(EMBEDDED)).toBe(true);
    expect(EMBEDDED.generated).toBe('2026-12-11T20:01:20Z');
    expect(
      EMBEDDED.builds.map((b) => [b.slug, b.phases.map((p) => p.id).join(' '), !!b.buildFile]),
    ).toEqual([
      ['smith-of-kitava', 'atto-1 atto-2 atto-3 atto-4 interludi mappe fine-gioco', true],
      ['plant-oracle-druid', 'atto-1 atto-2 atto-3 atto-4 atto-5', true],
      ['lightning-arrow-deadeye', 'atto-1 atto-2 atto-3 atto-4 prime-mappe', true],
      ['essence-drain-contagion-lich', 'atto-1 atto-2 atto-3 atto-4 prime-mappe', true],
      ['galvanic-rounds-witchhunter', 'atto-1 atto-2 atto-3 atto-4 prime-mappe', true],
      ['concussive-trap-infiltrator', 'atto-1 atto-2 atto-3 atto-4', true],
      ['cyclone-smith-of-kitava', 'atto-1 atto-2 atto-3', false],
    ]);
  });

  it('name passives that are in the sample tree', () => {
    const index = indexTree(readTreeData(sample));
    for (const guide of EMBEDDED.builds.filter((b) => b.buildFile))
      expect(guidePoints(index, guide.buildFile!).length, guide.slug).toBeGreaterThan(10);
  });
});

describe('document checks', () => {
  it.each<[string, (d: GuideDocument) => void]>([
    ['another schema', (d) => ((d as { schema: number }).schema = 2)],
    ['a time in another form', (d) => (d.generated = '9')],
    ['a time with milliseconds', (d) => (d.generated = '2027-01-01T00:00:00.000Z')],
    ['no guides', (d) => (d.builds = [])],
    ['a guide without phases', (d) => (d.builds[0].phases = [])],
    [
      'a phase without weapons',
      (d) => delete (d.builds[2].phases[1] as Partial<GuidePhase>).weapons,
    ],
    [
      'a gem without a role',
      (d) => delete (d.builds[0].phases[0].groups[0].gems[0] as { role?: string }).role,
    ],
    [
      'a rich text segment of three',
      (d) =>
        (d.builds[0].phases[0].groups[0].intro = [['b', 'x', 'y'] as unknown as [string, string]]),
    ],
    ['a null rotation', (d) => (d.builds[0].phases[0].rotations = [null as never])],
    ['group notes that are text', (d) => (d.builds[0].phases[0].groups[0].notes = 'x' as never)],
    [
      'a note without a title',
      (d) => delete (d.builds[0].phases[0].notes[0] as { title?: string }).title,
    ],
    ['a slug that is a number', (d) => ((d.builds[0] as { slug: unknown }).slug = 1)],
  ])('refuse %s', (_name, damage) => {
    const d = copy();
    damage(d);
    expect(isValidDocument(d)).toBe(false);
  });
});

describe('guide store', () => {
  const newer = () => ({ ...copy(), generated: '2027-01-02T00:00:00Z' });

  it('adopts a newer valid list, stores it, and ignores an equal or invalid one', async () => {
    const store = new GuideStore();
    store.load();
    vi.mocked(invoke).mockResolvedValueOnce({ ...copy(), builds: copy().builds.slice(0, 1) });
    await store.refresh();
    expect(store.list).toHaveLength(7);
    vi.mocked(invoke).mockResolvedValueOnce({ ...newer(), schema: 2 });
    await store.refresh();
    expect(store.list).toHaveLength(7);
    vi.mocked(invoke).mockRejectedValueOnce('Sito HTTP 500');
    await store.refresh();
    const list = newer();
    list.builds = list.builds.slice(0, 2);
    vi.mocked(invoke).mockResolvedValueOnce(list);
    await store.refresh();
    expect(store.list).toHaveLength(2);
    expect(JSON.parse(localStorage.getItem(REMOTE_KEY) ?? 'null').generated).toBe(list.generated);
    const again = new GuideStore();
    again.load();
    expect(again.list).toHaveLength(2);
  });

  it('ignores a cached copy that is invalid', () => {
    localStorage.setItem(REMOTE_KEY, JSON.stringify({ ...newer(), builds: 'x' }));
    const store = new GuideStore();
    store.load();
    expect(store.document).toBe(EMBEDDED);
  });

  it('reads the choice of the character restored at start, before any change is told', () => {
    localStorage.setItem(
      BY_CHARACTER_KEY,
      JSON.stringify({ Vex: 'cyclone-smith-of-kitava', '': 'x' }),
    );
    const store = new GuideStore(undefined, () => 'Vex');
    store.load();
    expect(store.current?.slug).toBe('cyclone-smith-of-kitava');
  });

  it('lets a character inherit the choice made without one, and follows renames', () => {
    const store = new GuideStore();
    store.load();
    store.follow('');
    store.choose('lightning-arrow-deadeye');
    store.follow('Vex');
    expect(store.current?.slug).toBe('lightning-arrow-deadeye');
    expect(JSON.parse(localStorage.getItem(BY_CHARACTER_KEY) ?? '{}')).toEqual({
      Vex: 'lightning-arrow-deadeye',
    });
    store.rename('Vexa', 'Vex');
    expect(store.current?.slug).toBe('lightning-arrow-deadeye');
    store.follow('');
    expect(store.current?.slug).toBe('lightning-arrow-deadeye');
    store.choose(null);
    expect(store.current).toBeNull();
  });
});

describe('phase here', () => {
  const phases = (ids: string[]) => ids.map((id) => ({ id }) as GuidePhase);
  const facts = (over: Partial<PhaseFacts>): PhaseFacts => ({
    record: null,
    sessionZone: null,
    guideAct: null,
    acts: [1, 2, 3, 4, 5, 6],
    ...over,
  });
  it.each<[string, string[], Partial<PhaseFacts>, string | null]>([
    [
      'a map zone',
      ['atto-1', 'prime-mappe', 'mappe'],
      { record: { zones: ['G1_1', 'MapCrypt'], areas: [] } },
      'mappe',
    ],
    [
      'a map zone without mappe',
      ['atto-1', 'prime-mappe'],
      { record: { zones: ['MapCrypt'], areas: [] } },
      'prime-mappe',
    ],
    [
      'the endgame town, last phase',
      ['atto-1', 'atto-2'],
      { record: { zones: [], areas: ['G_Endgame_Town'] } },
      'atto-2',
    ],
    [
      'act 6 with phases up to atto-5 and interludi',
      ['atto-4', 'atto-5', 'interludi'],
      { record: { zones: ['G6_1'], areas: ['G6_1'] } },
      'atto-5',
    ],
    [
      'act 6 with only interludi past act 4',
      ['atto-4', 'interludi'],
      { record: { zones: ['G6_1'], areas: ['G6_1'] } },
      'interludi',
    ],
    [
      'act 3 without its phase',
      ['atto-1', 'atto-2', 'atto-4'],
      { record: { zones: ['G3_1'], areas: ['G3_1'] } },
      'atto-2',
    ],
    ['the session zone without a record', ['atto-1', 'mappe'], { sessionZone: 'MapFort' }, 'mappe'],
    [
      'the campaign guide in an interlude',
      ['atto-1', 'interludi'],
      { guideAct: { number: 105, interlude: true } },
      'interludi',
    ],
    [
      'the campaign guide in act 2',
      ['atto-1', 'atto-2'],
      { guideAct: { number: 2, interlude: false } },
      'atto-2',
    ],
    ['nothing known', ['atto-1'], {}, null],
  ])('%s', (_name, ids, over, expected) => {
    expect(phaseHere(phases(ids), facts(over))?.id ?? null).toBe(expected);
  });

  it('finds no phase below act 1', () => {
    expect(phaseForAct(phases(['mappe']), 3)).toBeNull();
  });
});

describe('guide addresses', () => {
  it.each<[string, string | null]>([
    ['https://cinderwell.it/build/x/', 'https://cinderwell.it/build/x/#atto-1'],
    ['http://cinderwell.it/build/x/', null],
    ['https://cinderwell.it.evil.com/build/x/', null],
    ['https://evil.com/build/x/', null],
    ['javascript:alert(1)', null],
    ['not a url', null],
  ])('%s opens as %s', (url, opened) => {
    expect(guidePageUrl(url, 'atto-1')).toBe(opened);
  });

  it('encodes gem ids in icon addresses', () => {
    expect(gemIconUrl('../../wp-admin/x?y#z')).toBe(
      'https://cinderwell.it/wp-content/themes/cw-2026/assets/img/gemme/..%2F..%2Fwp-admin%2Fx%3Fy%23z.webp',
    );
  });
});

describe('guide progress', () => {
  it('counts the character’s points and names the next notable with its place', () => {
    const index = indexTree(readTreeData(sample));
    const guide = EMBEDDED.builds.find((b) => b.slug === 'lightning-arrow-deadeye')!;
    const points = guidePoints(index, guide.buildFile!);
    const firstNotable = points.findIndex((p) => p.type === 'notable');
    const progress = guideProgress(index, points, [points[0].id]);
    expect(progress.got).toBe(1);
    expect(progress.total).toBe(points.length);
    expect(progress.next?.node).toBe(points[firstNotable]);
    expect(progress.next?.steps).toBe(firstNotable);
  });
});

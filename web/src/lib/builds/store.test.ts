// @vitest-environment happy-dom
import { afterEach, describe, expect, it, vi } from 'vitest';
import { CURRENT_BUILD_KEY } from '$lib/main/keys';
import {
  BUILD_CHANGED_EVENT,
  buildPlacement,
  loadBuild,
  migrateBuild,
  removeCurrentBuild,
  saveCurrentBuild,
} from './store';

afterEach(() => {
  localStorage.clear();
  vi.restoreAllMocks();
});

const group = { mainSkill: 'Herald of Ice', supports: [] };
const item = {
  slot: 'helm',
  name: 'Cap',
  base: 'Cap',
  rarity: 'Normal',
  mods: [],
  corrupted: false,
};

describe('stored builds', () => {
  it('brings a record with loadouts to sets, with both active indexes from the loadout', () => {
    const build = migrateBuild({
      className: 'Monk',
      loadouts: [
        { id: 'a', name: 'Early', skillGroups: [], items: [] },
        { id: 'b', name: 'Late', skillGroups: [group], items: [item] },
      ],
      activeLoadoutIndex: 1,
    });
    expect(build).toMatchObject({
      activeSkillSet: 1,
      activeItemSet: 1,
      skillSets: [
        { id: 'a', name: 'Early', skillGroups: [] },
        { id: 'b', name: 'Late', skillGroups: [{ ...group, mainType: 'spirit' }] },
      ],
      itemSets: [
        { id: 'a', name: 'Early', items: [] },
        { id: 'b', name: 'Late', items: [item] },
      ],
    });
    expect(build).not.toHaveProperty('loadouts');
    expect(build).not.toHaveProperty('activeLoadoutIndex');
  });

  it('brings the oldest record (one list of groups and items) to one Default set of each', () => {
    const build = migrateBuild({ className: 'Monk', skillGroups: [group], items: [item] });
    expect(build?.skillSets).toEqual([
      { id: '1', name: 'Default', skillGroups: [{ ...group, mainType: 'spirit' }] },
    ]);
    expect(build?.itemSets).toEqual([{ id: '1', name: 'Default', items: [item] }]);
    expect(build).toMatchObject({ activeSkillSet: 0, activeItemSet: 0 });
    expect(build).not.toHaveProperty('skillGroups');
  });

  it.each([
    ['text that is no JSON', '{"skillSets":'],
    ['a record without sets', '{"name":"Witch"}'],
    ['sets the views could not read', '{"skillSets":[1],"itemSets":[]}'],
    ['a list', '[]'],
  ])('loads %s as no build', (_name, text) => {
    localStorage.setItem(CURRENT_BUILD_KEY, text);
    expect(loadBuild()).toBeNull();
  });

  it('tells the window of every save and removal', () => {
    const seen = vi.fn();
    window.addEventListener(BUILD_CHANGED_EVENT, seen);
    saveCurrentBuild({ skillSets: [], itemSets: [] });
    removeCurrentBuild();
    window.removeEventListener(BUILD_CHANGED_EVENT, seen);
    expect(seen).toHaveBeenCalledTimes(2);
  });

  it('removes the stored build when a write is refused, so the previous one cannot come back', () => {
    localStorage.setItem(CURRENT_BUILD_KEY, '{"skillSets":[],"itemSets":[],"className":"Old"}');
    vi.spyOn(localStorage, 'setItem').mockImplementation(() => {
      throw new DOMException('full', 'QuotaExceededError');
    });
    saveCurrentBuild({ skillSets: [], itemSets: [], className: 'New' });
    expect(localStorage.getItem(CURRENT_BUILD_KEY)).toBeNull();
  });
});

describe('where a guide build goes', () => {
  const trees = [{ title: 'T', nodes: ['a'], weaponSet1: [], weaponSet2: [] }];
  const ggg = { source: 'ggg', buildName: 'Storm', sourceUrl: 'https://x/', passiveTrees: trees };
  it.each<[string, Record<string, unknown> | null, string]>([
    ['no current build', null, 'replace'],
    ['the same game file', { ...ggg, importedAt: 1 }, 'keep'],
    ['the same file with another tree', { ...ggg, passiveTrees: [] }, 'aside'],
    ['the same names from the planner', { ...ggg, source: 'pob' }, 'aside'],
    ['a build from a guide', { source: 'pob', fromGuide: true }, 'replace'],
    ['the player’s own build', { source: 'pob' }, 'aside'],
  ])('%s: %s', (_name, current, placement) => {
    expect(buildPlacement({ ...ggg, importedAt: 2, fromGuide: true }, current)).toBe(placement);
  });
});

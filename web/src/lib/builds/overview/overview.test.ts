import { describe, expect, it } from 'vitest';
import { VENDOR_ROWS } from '$lib/regex/tables';
import type { BuildItem } from '../model';
import { libraryGroups } from './library';
import { gemCardPosition, itemCardPosition } from './placement';
import { itemClassOf, upgradeLabels, upgradeRows } from './upgrade';

const item = (slot: string, mods: string[], name = 'Thing', base = name): BuildItem => ({
  slot,
  name,
  base,
  mods,
  rarity: 'Rare',
  corrupted: false,
});

describe('upgrade search', () => {
  it.each<[string, BuildItem, string[]]>([
    [
      'a rare ring with two resistances and life',
      item('ring1', ['+20% to Fire Resistance', '+15% to Cold Resistance', '+40 to maximum Life']),
      ['Rings', 'Fire resistance', 'Cold resistance', 'Maximum Life'],
    ],
    [
      'boots with 27% movement speed',
      item('boots', ['27% increased Movement Speed']),
      ['Boots', 'Movement 25%'],
    ],
    [
      'boots with 9% movement speed',
      item('boots', ['9% increased Movement Speed']),
      ['Boots', 'Movement 10%'],
    ],
    [
      'all elemental resistances once',
      item('amulet', ['+10% to all Elemental Resistances', '+12% to Fire Resistance']),
      ['Amulets', 'Fire resistance', 'Cold resistance', 'Lightning resistance'],
    ],
    // The words "fire resistance" are not in the line, so only cold is searched.
    [
      'a line naming two resistances',
      item('belt', ['+10% to Fire and Cold Resistances']),
      ['Belts', 'Cold resistance'],
    ],
    ['a quarterstaff is not a staff', item('weapon1', [], 'Gale Quarterstaff'), ['Quarterstaves']],
    [
      'a long bow',
      item('weapon1', ['Adds 5 to 9 Lightning Damage'], 'Storm', 'Recurve Bow'),
      ['Bows', 'Lightning damage'],
    ],
    ['a rainbow is no bow', item('weapon1', [], 'Rainbow'), []],
    [
      'a charm has no class',
      item('charm1', ['+1 to Level of all Spell Skills']),
      ['+# all spell skills'],
    ],
    [
      'the word spirit only',
      item('body', ['+30 to Spirit', 'Spiritual aid']),
      ['Body Armours', '+# Spirit'],
    ],
  ])('%s', (_name, it_, labels) => {
    expect(upgradeLabels(it_)).toEqual(labels);
  });

  it('takes only the labels the vendor table holds', () => {
    const table = VENDOR_ROWS.filter((r) => r.label !== 'Rings');
    const rows = upgradeRows(item('ring1', ['+40 to maximum Life']), table);
    expect(rows.map((r) => r.label)).toEqual(['Maximum Life']);
  });

  it('finds the shield in an off hand and nothing for an unknown weapon', () => {
    expect(itemClassOf({ slot: 'offhand', name: 'Tower', base: 'Tower Shield' })).toBe('Shields');
    expect(itemClassOf({ slot: 'weapon2', name: 'Oddity', base: 'Oddity' })).toBeUndefined();
  });
});

describe('build library', () => {
  it('groups by ascendancy when no file names an author', () => {
    const { byAuthor, groups } = libraryGroups([
      { name: 'b', path: '/b', ascendancy: 'Warrior2' },
      { name: 'a', path: '/a', ascendancy: 'Monk' },
      { name: 'c', path: '/c' },
    ]);
    expect(byAuthor).toBe(false);
    expect(groups.map((g) => [g.name, g.entries.map((e) => e.label)])).toEqual([
      ['Monk', ['a']],
      ['Warrior', ['b']],
      ['', ['c']],
    ]);
  });

  it('groups files named as someone’s build by that author and drops the name from the label', () => {
    const { byAuthor, groups } = libraryGroups([
      { name: 'Ada’s Storm', path: '/1', ascendancy: 'Deadeye1' },
      { name: "Ada's Frost", path: '/2' },
      { name: 'Loose', path: '/3', author: '  ' },
      { name: 'Zed plan', path: '/4', author: 'Bo' },
    ]);
    expect(byAuthor).toBe(true);
    expect(groups.map((g) => [g.name, g.entries.map((e) => e.label)])).toEqual([
      ['Ada', ['Frost', 'Storm · Deadeye']],
      ['Bo', ['Zed plan']],
      ['', ['Loose']],
    ]);
  });

  it('lists a single group flat by name', () => {
    const { groups } = libraryGroups([
      { name: 'z', path: '/z' },
      { name: 'a', path: '/a' },
    ]);
    expect(groups).toHaveLength(1);
    expect(groups[0].entries.map((e) => e.label)).toEqual(['a', 'z']);
  });
});

describe('card placement', () => {
  const view = { width: 640, height: 860 };
  it.each([
    ['beside the pointer', 100, 100, { x: 114, y: 94 }],
    ['flipped at the right edge', 500, 100, { x: 238, y: 94 }],
    ['lifted at the bottom', 100, 800, { x: 114, y: 338 }],
    ['never off the top left', 0, 0, { x: 14, y: 4 }],
  ])('item card %s', (_name, x, y, at) => {
    expect(itemCardPosition(x, y, view)).toEqual(at);
  });

  it('gem card grows with its supports and flips above the pointer at the bottom', () => {
    expect(gemCardPosition(100, 100, view, { supports: 2, linked: false, facts: true })).toEqual({
      x: 114,
      y: 116,
    });
    expect(gemCardPosition(600, 840, view, { supports: 2, linked: false, facts: true })).toEqual({
      x: 398,
      y: 840 - 94 - 14,
    });
  });
});

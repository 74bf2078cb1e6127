import { describe, expect, it } from 'vitest';
import { readFileSync } from 'node:fs';
import { basesOf, statsOf } from './data';
import { normaliseStat, parseItem } from './item';
import { buildQuery, chooseBase, indexStats, initialTicks, matchMods, minimumFor } from './match';
import * as F from './fixtures/items';
import { FIXTURE_STATS } from './fixtures/stats';

const shipped = (name: string) =>
  JSON.parse(readFileSync(new URL(`../../../static/data/${name}`, import.meta.url), 'utf8'));
const stats = statsOf(shipped('trade-stats.json'));
const index = indexStats(stats);
const bases = basesOf(shipped('trade-items.json'));
const italian = shipped('price-it.json').stats as Record<string, string[]>;
const idOf = (type: string, text: string) =>
  stats.find((s) => s.type === type && s.text === text)!.id;

describe('shipped trade data', () => {
  it('covers every group, and the Italian table points at stats that exist', () => {
    const groups = shipped('trade-stats.json').result.map((g: { id: string }) => g.id);
    expect(groups).toEqual([
      'pseudo',
      'explicit',
      'implicit',
      'fractured',
      'crafted',
      'enchant',
      'rune',
      'desecrated',
      'sanctum',
      'skill',
    ]);
    expect(stats.length).toBeGreaterThan(300);
    for (const [key, english] of Object.entries(italian)) {
      expect(normaliseStat(key)).toBe(key);
      for (const e of english) expect(index.has(e), e).toBe(true);
    }
  });
});

describe('matchMods', () => {
  it('matches an English rare with the minimums and ticks the first four explicit lines', () => {
    const item = parseItem(F.RARE_RING_EN);
    const { matches, unmatched } = matchMods(item, index, italian);
    expect(matches.map((m) => [m.mod.kind, m.tradeText, m.min])).toEqual([
      ['implicit', '+#% to Cold Resistance', 16],
      ['explicit', '+# to maximum Life', 55],
      ['explicit', '+#% to Fire Resistance', 31],
      ['explicit', 'Adds # to # Fire Damage to Attacks', 13],
      ['explicit', '#% increased Critical Hit Chance', 11.2],
      ['fractured', '+# to Strength', 7],
      ['crafted', '+# to maximum Mana', 27],
    ]);
    expect(unmatched).toBe(0);
    expect(initialTicks(matches)).toEqual([false, true, true, true, true, false, false]);
  });

  it('matches an Italian rare through the table and counts the line it cannot search', () => {
    const { matches, unmatched } = matchMods(parseItem(F.RARE_RING_IT), index, italian);
    expect(matches.map((m) => m.tradeText)).toEqual([
      '+#% to Cold Resistance',
      '+# to maximum Life',
      '+#% to Fire Resistance',
      'Adds # to # Fire Damage to Attacks',
      '#% increased Critical Hit Chance',
    ]);
    expect(matches[4].min).toBe(11.2);
    expect(unmatched).toBe(1);
  });

  it('prefers local stats on an item with local values, augments for runes, no minimum when reduced', () => {
    const { matches, unmatched } = matchMods(parseItem(F.WEAPON_EN), index, italian);
    expect(matches.map((m) => [m.mod.kind, m.id, m.min])).toEqual([
      ['explicit', idOf('explicit', 'Adds # to # Physical Damage (Local)'), 13],
      ['explicit', idOf('explicit', '#% increased Physical Damage (Local)'), 36],
      ['explicit', idOf('explicit', '#% increased Attack Speed (Local)'), 12],
      ['rune', idOf('augment', '#% increased Physical Damage (Local)'), 13],
      ['desecrated', idOf('desecrated', '#% increased Spell Damage'), 10],
      ['explicit', idOf('explicit', '#% reduced Attribute Requirements'), null],
    ]);
    expect(unmatched).toBe(1); // the enchant line has no trade stat
    // Without local values the same line takes the global stat.
    const ring = parseItem('Rarity: Rare\nX\nIron Ring\n--------\n40% increased Physical Damage');
    expect(matchMods(ring, index, italian).matches[0].id).toBe(
      idOf('explicit', '#% increased Physical Damage'),
    );
  });

  it('gives one match to two lines of the same stat, and none to uniques or unidentified items', () => {
    const twice = parseItem(
      'Rarity: Magic\nRing\n--------\n+10 to maximum Life\n+12 to maximum Life (fractured)',
    );
    const both = matchMods(
      twice,
      indexStats([{ id: 'a', text: '+# to maximum Life', type: 'explicit' }]),
      {},
    );
    // The item has both lines' life, so the search asks for their sum.
    expect(both.matches.map((m) => [m.mod.value, m.min])).toEqual([[22, 19]]);
    expect(both.unmatched).toBe(0);
    expect(matchMods(parseItem(F.UNIQUE_EN), index, italian)).toEqual({
      matches: [],
      unmatched: 0,
    });
    expect(matchMods(parseItem(F.UNIDENTIFIED_EN), index, italian)).toEqual({
      matches: [],
      unmatched: 0,
    });
  });

  it('keeps every equally good stat id once', () => {
    const dup = indexStats([
      { id: 'x1', text: '+# to Spirit', type: 'explicit' },
      { id: 'x2', text: '+# to Spirit', type: 'explicit' },
      { id: 'x1', text: '+# to Spirit', type: 'explicit' },
      { id: 'p', text: '+# to Spirit', type: 'pseudo' },
    ]);
    const { matches } = matchMods(
      parseItem('Rarity: Rare\nA\nB\n--------\n+30 to Spirit'),
      dup,
      {},
    );
    expect(matches[0].ids).toEqual(['x1', 'x2']);
  });
});

describe('minimumFor', () => {
  const mod = (values: number[]) => ({
    text: '',
    kind: 'explicit' as const,
    value: values[0] ?? null,
    values,
  });
  it.each([
    [[10, 20], 'Adds # to # Fire Damage', 13],
    [[12.5], '#% increased Critical Hit Chance', 11.2],
    [[10], '#% increased Attack Speed', 9],
    [[1], '+# to Level of all Spell Skills', 0],
    [[30], '#% reduced Attribute Requirements', null],
    [[30], '#% less Damage taken from Critical Hits', null],
    [[-5], '#% increased Light Radius', null],
    [[0], '#% increased Light Radius', null],
    [[], 'Has no number', null],
    [[7], 'Adds # to # Fire Damage', 6],
  ])('%j against %j', (values, text, want) => {
    expect(minimumFor(mod(values), text)).toBe(want);
  });
});

describe('chooseBase', () => {
  it.each([
    [F.MAGIC_RING_EN, 'Sapphire Ring'],
    [F.RARE_RING_EN, 'Sapphire Ring'],
    ['Rarity: Magic\nShining Nothing of Note', 'Shining Nothing of Note'],
  ])('%#', (text, want) => {
    expect(chooseBase(parseItem(text), bases)).toBe(want);
  });
});

describe('buildQuery', () => {
  it('puts single-id matches in one group and several-id matches in count groups', () => {
    const item = parseItem(F.RARE_RING_EN);
    const ticked = [
      { mod: item.mods[1], id: 'life', ids: ['life'], tradeText: '', min: 55 },
      { mod: item.mods[2], id: 'fire', ids: ['fire'], tradeText: '', min: null },
      { mod: item.mods[3], id: 'a', ids: ['a', 'b'], tradeText: '', min: 13 },
    ];
    expect(buildQuery(item, 'Sapphire Ring', ticked)).toEqual({
      query: {
        status: { option: 'available' },
        stats: [
          { type: 'and', filters: [{ id: 'life', value: { min: 55 } }, { id: 'fire' }] },
          {
            type: 'count',
            value: { min: 1 },
            filters: [
              { id: 'a', value: { min: 13 } },
              { id: 'b', value: { min: 13 } },
            ],
          },
        ],
        type: 'Sapphire Ring',
        filters: { type_filters: { filters: { rarity: { option: 'nonunique' } } } },
      },
      sort: { price: 'asc' },
    });
  });

  it.each([
    [
      'identified unique: by name',
      F.UNIQUE_EN,
      { name: 'Mantle of the Low Tide', type: 'Silk Robe' },
    ],
    [
      'unidentified unique: the base with the unique filter',
      'Rarity: Unique\nSilk Robe\n--------\nUnidentified',
      {
        type: 'Silk Robe',
        filters: { type_filters: { filters: { rarity: { option: 'unique' } } } },
      },
    ],
    ['currency: no rarity filter', F.CURRENCY_EN, { type: 'Exalted Orb' }],
    ['gem: no rarity filter', F.GEM_IT, { type: 'Gemma abilità grezza' }],
  ])('%s', (_, text, extra) => {
    const item = parseItem(text);
    expect(buildQuery(item, item.base, []).query).toEqual({
      status: { option: 'available' },
      stats: [],
      ...extra,
    });
  });
});

describe('matchMods on real item lines', () => {
  const fixture = indexStats(FIXTURE_STATS);
  const match = (text: string) => matchMods(parseItem(text), fixture, {});
  const summary = (text: string) => {
    const { matches, unmatched } = match(text);
    return {
      matches: matches.map((m) => [m.id, m.mod.values, m.min]),
      ticks: initialTicks(matches),
      unmatched,
    };
  };

  it.each([
    [
      'an advanced copy: the implicit header marks its line, headers are no lines',
      F.ADVANCED_RING_EN,
      {
        matches: [
          ['implicit.stat_all_res', [8], 7],
          ['explicit.stat_life', [62], 55],
          ['explicit.stat_all_res', [18], 16],
        ],
        ticks: [false, true, true],
        unmatched: 0,
      },
    ],
    [
      'an implicit-only stat with the unscalable note',
      F.ADVANCED_CROSSBOW_EN,
      { matches: [['implicit.stat_grenade', [], null]], ticks: [false], unmatched: 0 },
    ],
    [
      'accuracy on armour is the global stat',
      F.HELMET_EN,
      { matches: [['explicit.stat_accuracy', [128], 115]], ticks: [true], unmatched: 0 },
    ],
    [
      'accuracy on a weapon is the local stat',
      `${F.ADVANCED_CROSSBOW_EN}\n{ Prefix Modifier }\n+128(124-167) to Accuracy Rating`,
      {
        matches: [
          ['implicit.stat_grenade', [], null],
          ['explicit.stat_accuracy_local', [128], 115],
        ],
        ticks: [false, true],
        unmatched: 0,
      },
    ],
    [
      'relic lines are sanctum stats',
      F.RELIC_EN,
      {
        matches: [
          ['sanctum.stat_1416455556', [4], 3],
          ['sanctum.stat_fountains', [14], 12],
        ],
        ticks: [true, true],
        unmatched: 0,
      },
    ],
    [
      'a plural line meets a singular stat; reduced lines meet the increased stat, negated',
      F.BELT_EN,
      {
        matches: [
          ['implicit.stat_charm_slot', [2], 1],
          ['explicit.stat_bleed_duration', [-25], null],
          ['explicit.stat_attr_req', [-20], null],
        ],
        ticks: [false, true, true],
        unmatched: 0,
      },
    ],
    [
      "a hybrid mod's share of a stat adds to the other mod's; armour on a shield is local",
      F.HYBRID_SHIELD_EN,
      {
        matches: [
          ['explicit.stat_armour_local', [40], 36],
          ['explicit.stat_life', [60], 54],
        ],
        ticks: [true, true],
        unmatched: 0,
      },
    ],
    [
      'a usage line is not a line that cannot be searched',
      F.JEWEL_EN,
      { matches: [['explicit.stat_dex', [12], 10]], ticks: [true], unmatched: 0 },
    ],
  ])('%s', (_, text, expected) => {
    expect(summary(text)).toEqual(expected);
  });

  it('a relic line is not the player stat of the same text', () => {
    const ids = match(F.RELIC_EN).matches.map((m) => m.id);
    expect(ids).not.toContain('explicit.stat_2250533757');
  });
});

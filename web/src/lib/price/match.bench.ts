// Reading and matching one item of twelve lines against a stat list of the real list's size,
// against a plain scan of the same list. The list is built here and never shipped.
//   npx vitest bench --run src/lib/price/match.bench.ts
import { bench, describe } from 'vitest';
import { normaliseStat, parseItem } from './item';
import { indexStats, matchMods, type TradeStat } from './match';

const WORDS = [
  'Fire',
  'Cold',
  'Lightning',
  'Chaos',
  'Physical',
  'Spell',
  'Attack',
  'Minion',
  'Totem',
  'Trap',
];
const SHAPES = [
  (w: string, n: string) => `#% increased ${w} Damage with Skill ${n}`,
  (w: string, n: string) => `+# to ${w} Resistance of Kind ${n}`,
  (w: string, n: string) => `Adds # to # ${w} Damage to Form ${n}`,
  (w: string, n: string) => `#% reduced ${w} Cost of Rite ${n}`,
];
const TYPES = [
  'explicit',
  'implicit',
  'fractured',
  'crafted',
  'enchant',
  'augment',
  'desecrated',
  'pseudo',
];

// Letters, not digits: every stat keeps its own normal form, as in the real list.
const tag = (i: number) => {
  let out = '';
  for (let n = i + 1; n > 0; n = Math.floor((n - 1) / 26))
    out = String.fromCharCode(97 + ((n - 1) % 26)) + out;
  return out;
};

const stats: TradeStat[] = [];
for (let i = 0; stats.length < 8000; i++) {
  const text = SHAPES[i % SHAPES.length](WORDS[i % WORDS.length], tag(i));
  stats.push({ id: `${TYPES[i % TYPES.length]}.stat_${i}`, text, type: TYPES[i % TYPES.length] });
}
// Twelve lines spread over the list, the last ones near its end.
const lines = Array.from({ length: 12 }, (_, k) => {
  const stat = stats[Math.floor(((k + 1) * 7993) / 12)];
  return stat.text.replace(/#/g, String(10 + k));
});
const ITEM = `Item Class: Rings\nRarity: Rare\nBench Loop\nSapphire Ring\n--------\nItem Level: 80\n--------\n${lines.join('\n')}`;

const index = indexStats(stats);
const normalised = stats.map((s) => ({ stat: s, key: normaliseStat(s.text) }));

describe('one item of twelve lines against 8,000 stats', () => {
  bench('parse and match through the index', () => {
    matchMods(parseItem(ITEM), index, {});
  });
  bench('baseline: parse, then a plain scan of the list per line', () => {
    const item = parseItem(ITEM);
    for (const mod of item.mods) {
      const key = normaliseStat(mod.text);
      for (const n of normalised) if (n.key === key && n.stat.type !== 'pseudo') break;
    }
  });
  bench('building the index once per data load', () => {
    indexStats(stats);
  });
});

// Every category's string with every condition ticked, against the same number of plain joins.
import { readFileSync } from 'node:fs';
import { bench, describe } from 'vitest';
import { relicConditions, tokenConditions, type ItemCategory, type TokenFile } from './data';
import { generate } from './generate';
import { ITALIAN } from './italian';
import { CATEGORIES, defaultSettings, freshCopy, modifierKey, TABLET_TYPES } from './model';
import { VENDOR_ROWS } from './tables';

const load = <T>(name: string): T =>
  JSON.parse(
    readFileSync(new URL(`../../../static/generated/${name}`, import.meta.url), 'utf8'),
  ) as T;
const waystones = tokenConditions(load<TokenFile>('Generated.Waystone.min.json'), true, 'en');
const tablets = tokenConditions(load<TokenFile>('Generated.Tablet.min.json'), false, 'en');
const items = load<ItemCategory[]>('Generated.Item.min.json');
const relics = relicConditions();

const s = defaultSettings();
s.vendor.filters = VENDOR_ROWS.filter((r) => r.section === 'rarity' || r.section === 'class').map(
  (r) => r.index,
);
s.vendor.groups[0].conditions = VENDOR_ROWS.filter(
  (r) => r.section !== 'rarity' && r.section !== 'class',
).map((r) => ({
  id: r.index,
  name: r.label,
  regex: r.en,
  ranges: [],
  value: null,
  isSelected: true,
}));
s.vendor.itemLevel = { min: 70, max: 0 };
s.waystone.groups[0].conditions = waystones.map((c) => ({ ...freshCopy(c), value: 25 }));
s.waystone.modifier.unwantedMods = waystones.map(freshCopy);
s.waystone.tier = { min: 5, max: 12 };
s.waystone.itemQuantity = '40';
s.tablet.groups[0].conditions = tablets.map((c) => ({ ...freshCopy(c), value: 12 }));
for (const t of TABLET_TYPES.slice(0, 3)) s.tablet.type[t] = true;
s.relic.groups[0].conditions = [...relics.prefixes, ...relics.suffixes].map((c) => ({
  ...freshCopy(c),
  value: 7,
}));
s.item.base = { baseType: 'Rings', item: 'Iron Ring' };
for (const g of items[0].categoryRegex)
  for (const mod of g.modifiers) {
    const key = modifierKey('Rings', g.category, mod.desc);
    s.item.selected[key] = true;
    s.item.values[key] = { '0': '20' };
  }
const ctx = { language: 'both' as const, italian: ITALIAN, items };
const pieces = CATEGORIES.map((c) => generate(c, s, ctx).split('|'));

describe('search strings', () => {
  bench('every category, every condition ticked, both languages', () => {
    for (const c of CATEGORIES) generate(c, s, ctx);
  });
  bench('baseline: the same number of plain joins', () => {
    for (const p of pieces) p.map((x) => x.trim()).join('|');
  });
});

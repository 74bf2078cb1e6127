// The upgrade search of an equipped item: its class and the kinds of modifiers it carries,
// as rows of the search-string builder's vendor table.
import { VENDOR_ROWS, type VendorRow } from '$lib/regex/tables';
import type { BuildItem } from '../model';

const CLASS_BY_SLOT: Record<string, string> = {
  helm: 'Helmets',
  body: 'Body Armours',
  gloves: 'Gloves',
  boots: 'Boots',
  amulet: 'Amulets',
  ring1: 'Rings',
  ring2: 'Rings',
  belt: 'Belts',
};

// First match wins; "staff" must not catch "quarterstaff", so the longer names come first.
const WEAPON_CLASSES: [RegExp, string][] = [
  [/crossbow/i, 'Crossbows'],
  [/quarterstaff/i, 'Quarterstaves'],
  [/staff|stave/i, 'Staves'],
  [/\bbow\b/i, 'Bows'],
  [/wand/i, 'Wands'],
  [/sceptre/i, 'Sceptres'],
  [/spear/i, 'Spears'],
  [/two hand|two-hand|twohand|greatmace/i, 'Two Hand Maces'],
  [/mace/i, 'One Hand Maces'],
  [/shield/i, 'Shields'],
  [/quiver/i, 'Quivers'],
  [/foci|focus/i, 'Foci'],
];

const MOD_RULES: [RegExp, string[]][] = [
  [/all elemental resistances/i, ['Fire resistance', 'Cold resistance', 'Lightning resistance']],
  [/fire resistance/i, ['Fire resistance']],
  [/cold resistance/i, ['Cold resistance']],
  [/lightning resistance/i, ['Lightning resistance']],
  [/chaos resistance/i, ['Chaos resistance']],
  [/maximum life/i, ['Maximum Life']],
  [/maximum mana/i, ['Maximum Mana']],
  [/\bspirit\b/i, ['+# Spirit']],
  [/rarity of items/i, ['Increased Rarity']],
  [/attack speed/i, ['Attack speed']],
  [/cast speed/i, ['Cast speed']],
  [/minion skills/i, ['+# minion skills']],
  [/melee skills/i, ['+# melee skills']],
  [/projectile skills/i, ['+# projectile skills']],
  [/fire spell skills/i, ['+# fire spell skills']],
  [/cold spell skills/i, ['+# cold spell skills']],
  [/lightning spell skills/i, ['+# lightning spell skills']],
  [/physical spell skills/i, ['+# physical spell skills']],
  [/chaos spell skills/i, ['+# chaos spell skills']],
  [/all spell skills/i, ['+# all spell skills']],
  [/level of all skills/i, ['+# to skills (any)']],
  [/to all attributes/i, ['Strength', 'Dexterity', 'Intelligence']],
  [/to strength/i, ['Strength']],
  [/to dexterity/i, ['Dexterity']],
  [/to intelligence/i, ['Intelligence']],
  [/spell damage/i, ['Spell damage']],
  [/physical damage/i, ['Physical damage']],
  [/elemental damage/i, ['Elemental damage']],
  [/fire damage/i, ['Fire damage']],
  [/cold damage/i, ['Cold damage']],
  [/lightning damage/i, ['Lightning damage']],
  [/chaos damage/i, ['Chaos damage']],
];

export function itemClassOf(item: Pick<BuildItem, 'slot' | 'name' | 'base'>): string | undefined {
  if (Object.hasOwn(CLASS_BY_SLOT, item.slot)) return CLASS_BY_SLOT[item.slot];
  if (item.slot !== 'offhand' && !item.slot.startsWith('weapon')) return undefined;
  const text = `${item.base} ${item.name}`;
  return WEAPON_CLASSES.find(([pattern]) => pattern.test(text))?.[1];
}

function movementLabel(line: string): string | undefined {
  if (!/movement speed/i.test(line)) return undefined;
  const n = /(\d+(?:\.\d+)?)\s*%/.exec(line);
  if (!n) return undefined;
  const value = Number(n[1]);
  if (value >= 30) return 'Movement 30%';
  if (value >= 25) return 'Movement 25%';
  if (value >= 20) return 'Movement 20%';
  if (value >= 15) return 'Movement 15%';
  return 'Movement 10%';
}

/** The vendor labels of an item, in order and each once. */
export function upgradeLabels(item: BuildItem): string[] {
  const labels: string[] = [];
  const add = (label: string | undefined) => label && !labels.includes(label) && labels.push(label);
  add(itemClassOf(item));
  for (const line of item.mods) {
    add(movementLabel(line));
    for (const [pattern, found] of MOD_RULES) if (pattern.test(line)) found.forEach(add);
  }
  return labels;
}

/** The builder's rows for those labels; a label the table lacks adds nothing. */
export function upgradeRows(
  item: BuildItem,
  table: readonly VendorRow[] = VENDOR_ROWS,
): VendorRow[] {
  const byLabel = new Map(table.map((row) => [row.label, row]));
  return upgradeLabels(item).flatMap((label) => byLabel.get(label) ?? []);
}

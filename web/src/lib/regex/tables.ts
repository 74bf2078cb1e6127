// The fixed vocabulary of the search-string builder: short fragments of the item texts in the
// game's English and Italian, grouped in the sections the builder shows.

export type VendorSection =
  | 'rarity'
  | 'properties'
  | 'resistances'
  | 'movement'
  | 'damage'
  | 'mods'
  | 'skillLevels'
  | 'attributes'
  | 'class';

export interface VendorRow {
  index: number;
  label: string;
  en: string;
  it: string;
  section: VendorSection;
}

/** Rarity and item class rows are filters; the other sections are conditions. */
export const FILTER_SECTIONS: readonly VendorSection[] = ['rarity', 'class'];

const V = (
  index: number,
  label: string,
  en: string,
  it: string,
  section: VendorSection,
): VendorRow => ({
  index,
  label,
  en,
  it,
  section,
});

export const VENDOR_ROWS: readonly VendorRow[] = [
  V(0, 'Rare', 'y: r', ': raro', 'rarity'),
  V(1, 'Magic', 'y: m', ': magico', 'rarity'),
  V(2, 'Normal', 'y: n', ': normale', 'rarity'),
  V(3, 'Quality', String.raw`y: \+`, String.raw`qualit.: \+`, 'properties'),
  V(4, 'Sockets', 'ts: S', 'castoni:', 'properties'),
  V(5, 'Fire resistance', 're res', 'za al fuoco', 'resistances'),
  V(6, 'Cold resistance', 'ld res', 'za al freddo', 'resistances'),
  V(7, 'Lightning resistance', 'ng res', 'za al fulmine', 'resistances'),
  V(8, 'Chaos resistance', 'os res', 'za al caos', 'resistances'),
  V(9, 'Movement 30%', '30% i.+mov', 'movimento.+ 30%', 'movement'),
  V(10, 'Movement 25%', '25% i.+mov', 'movimento.+ 25%', 'movement'),
  V(11, 'Movement 20%', '20% i.+mov', 'movimento.+ 20%', 'movement'),
  V(12, 'Movement 15%', '15% i.+mov', 'movimento.+ 15%', 'movement'),
  V(13, 'Movement 10%', '10% i.+mov', 'movimento.+ 10%', 'movement'),
  V(
    14,
    'Physical damage',
    String.raw`(\d|d|al) ph`,
    String.raw`(\d danni fisici|fisici [ag])`,
    'damage',
  ),
  V(15, 'Spell damage', 'ell da', 'danni delle magie', 'damage'),
  V(16, 'Elemental damage', String.raw`\d (co|fi|li).+da`, String.raw`\d danni da f`, 'damage'),
  V(17, 'Fire damage', String.raw`\d f.+da`, String.raw`\d danni da fuoco`, 'damage'),
  V(18, 'Cold damage', String.raw`\d co.+da`, String.raw`\d danni da freddo`, 'damage'),
  V(19, 'Lightning damage', String.raw`\d l.+da`, String.raw`\d danni da fulmine`, 'damage'),
  V(20, 'Chaos damage', String.raw`\d ch.+da`, String.raw`\d danni da caos`, 'damage'),
  V(21, '+# Spirit', 'to spi', 'allo spirito', 'mods'),
  V(22, 'Increased Rarity', 'd rari', 'oggetti trovati', 'mods'),
  V(23, 'Attack speed', 'ck spe', 'velocit. d.attacco', 'mods'),
  V(24, 'Cast speed', 'st spe', 'di lancio aum', 'mods'),
  V(25, 'Maximum Life', String.raw`\d.+m life`, 'vita mas', 'mods'),
  V(26, 'Maximum Mana', 'm mana', 'mana mas', 'mods'),
  V(
    27,
    '+# to skills (any)',
    String.raw`^\+.*ills$`,
    String.raw`^\+.*tutte le abilit`,
    'skillLevels',
  ),
  V(
    28,
    '+# minion skills',
    String.raw`^\+.*ion skills$`,
    String.raw`^\+.*abilit. dei servitori$`,
    'skillLevels',
  ),
  V(
    29,
    '+# melee skills',
    String.raw`^\+.*ee skills$`,
    String.raw`^\+.*abilit. in mischia$`,
    'skillLevels',
  ),
  V(
    30,
    '+# all spell skills',
    String.raw`^\+.*all sp.*ls$`,
    String.raw`^\+.*abilit. di magia$`,
    'skillLevels',
  ),
  V(
    31,
    '+# fire spell skills',
    String.raw`^\+.*re sp.*ls$`,
    String.raw`^\+.*magia di fuoco$`,
    'skillLevels',
  ),
  V(
    32,
    '+# cold spell skills',
    String.raw`^\+.*ld sp.*ls$`,
    String.raw`^\+.*magia di freddo$`,
    'skillLevels',
  ),
  V(
    33,
    '+# lightning spell skills',
    String.raw`^\+.*ng sp.*ls$`,
    String.raw`^\+.*magia di fulmine$`,
    'skillLevels',
  ),
  V(
    34,
    '+# chaos spell skills',
    String.raw`^\+.*os sp.*ls$`,
    String.raw`^\+.*magia di caos$`,
    'skillLevels',
  ),
  V(
    35,
    '+# physical spell skills',
    String.raw`^\+.*al sp.*ls$`,
    String.raw`^\+.*magia fisica$`,
    'skillLevels',
  ),
  V(
    36,
    '+# projectile skills',
    String.raw`^\+.*ile skills$`,
    String.raw`^\+.*abilit. di proiettili$`,
    'skillLevels',
  ),
  V(37, 'Strength', 'o (all a|str)', '(tutti gli attributi|alla forza)', 'attributes'),
  V(38, 'Dexterity', 'o (all a|dex)', '(tutti gli attributi|alla destrezza)', 'attributes'),
  V(39, 'Intelligence', 'o (all a|int)', '(tutti gli attributi|ll.intelligenza)', 'attributes'),
  V(40, 'Amulets', 's: am', 'oggetto: amul', 'class'),
  V(41, 'Rings', 's: ri', 'oggetto: anel', 'class'),
  V(42, 'Belts', 's: be', 'oggetto: cint', 'class'),
  V(43, 'Daggers', 's: da', 'oggetto: pugn', 'class'),
  V(44, 'Wands', 's: wa', 'oggetto: bacc', 'class'),
  V(45, 'One Hand Maces', 's: on', 'oggetto: mazze a u', 'class'),
  V(46, 'Sceptres', 's: sc', 'oggetto: scet', 'class'),
  V(47, 'Bows', 's: bow', 'oggetto: arch', 'class'),
  V(48, 'Staves', 's: st', 'oggetto: bastoni$', 'class'),
  V(49, 'Two Hand Maces', 's: tw', 'oggetto: mazze a d', 'class'),
  V(50, 'Quarterstaves', 's: qua', 'oggetto: bastoni da', 'class'),
  V(51, 'Spears', 's: spe', 'oggetto: lanc', 'class'),
  V(52, 'Crossbows', 's: cr', 'oggetto: bale', 'class'),
  V(53, 'Talisman', 's: tali', 'oggetto: tali', 'class'),
  V(54, 'Gloves', 's: gl', 'oggetto: guan', 'class'),
  V(55, 'Boots', 's: boo', 'oggetto: stiv', 'class'),
  V(56, 'Body Armours', 's: bod', 'oggetto: armature', 'class'),
  V(57, 'Helmets', 's: he', 'oggetto: elmi', 'class'),
  V(58, 'Quivers', 's: qui', 'oggetto: fare', 'class'),
  V(59, 'Foci', 's: fo', 'oggetto: focus', 'class'),
  V(60, 'Shields', 's: sh', 'oggetto: scud', 'class'),
  V(61, 'Bucklers', 's: bu', 'oggetto: broc', 'class'),
];

export type AffixSide = 'prefix' | 'suffix';

export interface RelicRow {
  index: number;
  name: string;
  regex: string;
  /** The value field's range, when the modifier rolls one. */
  range: [number, number] | null;
  side: AffixSide;
  fixed?: number[];
}

export const RELIC_ROWS: readonly RelicRow[] = [
  { index: 0, name: '#% increased maximum Life', regex: 'lif', range: [5, 25], side: 'prefix' },
  {
    index: 1,
    name: '#% increased maximum Honour',
    regex: 'm honour$',
    range: [9, 45],
    side: 'prefix',
  },
  { index: 2, name: '#% increased Honour restored', regex: 'ored', range: [6, 45], side: 'prefix' },
  {
    index: 3,
    name: 'Gain # Sacred Water at the start of the Trial',
    regex: 'ial$',
    range: [30, 59],
    side: 'prefix',
  },
  {
    index: 4,
    name: '#% increased Armour, Evasion and Energy Shield',
    regex: 'r,',
    range: [20, 70],
    side: 'prefix',
  },
  { index: 5, name: 'Traps deal #% reduced Damage', regex: 'ps', range: [5, 10], side: 'prefix' },
  { index: 6, name: '#% increased Movement Speed', regex: 'ed mo', range: [3, 10], side: 'prefix' },
  {
    index: 7,
    name: 'Monsters have #% chance to drop double Sacred Water',
    regex: 'p d',
    range: [5, 15],
    side: 'suffix',
  },
  {
    index: 8,
    name: 'Fountains have #% chance to grant double Sacred Water',
    regex: '^fou',
    range: [5, 15],
    side: 'suffix',
  },
  {
    index: 9,
    name: '#% increased quantity of Relics dropped by Monsters',
    regex: 'cs d',
    range: [6, 20],
    side: 'suffix',
  },
  {
    index: 10,
    name: '+# metres to Dodge Roll distance',
    regex: 'od',
    range: [0.3, 0.7],
    side: 'suffix',
  },
  {
    index: 11,
    name: '#% reduced Slowing Potency of Debuffs on You',
    regex: 'sl',
    range: [8, 20],
    side: 'suffix',
  },
  {
    index: 12,
    name: 'Hits against you have #% reduced Critical Damage Bonus',
    regex: 'ts',
    range: [12, 25],
    side: 'suffix',
  },
  { index: 13, name: '+#% to Honour Resistance', regex: 'o ho', range: [8, 40], side: 'suffix' },
  {
    index: 14,
    name: '#% increased quantity of Keys dropped by Monsters',
    regex: 'f k',
    range: [6, 25],
    side: 'suffix',
  },
  {
    index: 15,
    name: 'Rare Monsters take #% increased Damage',
    regex: 'e monsters t',
    range: [11, 30],
    side: 'prefix',
  },
  {
    index: 16,
    name: 'Bosses take #% increased Damage',
    regex: 'ses t',
    range: [11, 30],
    side: 'prefix',
  },
  {
    index: 17,
    name: 'The Merchant has an additional Choice',
    regex: 'cho',
    range: null,
    side: 'prefix',
  },
  { index: 18, name: '#% reduced Merchant Prices', regex: 'ric', range: [6, 10], side: 'suffix' },
  {
    index: 19,
    name: 'Restore # Honour on killing a Boss',
    regex: 'kil',
    range: [40, 150],
    side: 'suffix',
  },
  {
    index: 20,
    name: 'Restore # Honour on venerating a Maraketh Shrine',
    regex: 'mar',
    range: [25, 75],
    side: 'suffix',
  },
  {
    index: 21,
    name: '# additional Rooms are revealed on the Trial Map',
    regex: 'ms',
    range: [1, 4],
    side: 'suffix',
  },
  {
    index: 22,
    name: 'Monsters take #% increased Damage',
    regex: '^monsters t',
    range: [11, 30],
    side: 'prefix',
  },
  {
    index: 23,
    name: 'When you gain a Key #% chance to gain another',
    regex: '^w',
    range: [7, 16],
    side: 'prefix',
  },
  {
    index: 24,
    name: '#% chance if you were to lose all your Honour to have # Honour instead',
    regex: 'los',
    range: [5, 12],
    side: 'prefix',
    fixed: [1],
  },
  {
    index: 25,
    name: '#% chance for each of your Keys to upgrade on completing a Floor',
    regex: 'eac',
    range: [3, 9],
    side: 'prefix',
  },
  {
    index: 26,
    name: 'Gain # Sacred Water when you complete a Room',
    regex: 'ete',
    range: [11, 30],
    side: 'suffix',
  },
  {
    index: 27,
    name: 'Restore # Honour on room completion',
    regex: 'etio',
    range: [10, 30],
    side: 'suffix',
  },
  {
    index: 28,
    name: '#% chance to Avoid gaining an Affliction',
    regex: 'af',
    range: [6, 15],
    side: 'suffix',
  },
  {
    index: 29,
    name: 'Restore # Honour on picking up a Key',
    regex: 'cki',
    range: [25, 75],
    side: 'suffix',
  },
  {
    index: 30,
    name: '+#% to Maximum Honour Resistance',
    regex: 'o m',
    range: [2, 5],
    side: 'suffix',
  },
];

// Writes the small modifier files the search-string builder ships with. They have the shape of
// the full generated files (which follow the game's data) and cover every matching rule: ranges,
// fixed numbers, several lines, the Italian forms with a number before and after, and English
// alternates. Run: node scripts/regex-data.mjs
import { writeFileSync, mkdirSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { tokenFaults } from './check-tokens.mjs';

const root = join(dirname(fileURLToPath(import.meta.url)), '..');
const out = (name, value) => {
  const file = join(root, 'static', 'generated', name);
  mkdirSync(dirname(file), { recursive: true });
  writeFileSync(file, JSON.stringify(value));
};

const token = (id, regex, rawText, prefix, tags, name) => ({
  id,
  regex,
  rawText,
  generalizedText: rawText.replace(/\(-?\d+--?\d+\)/g, '#'),
  options: name === undefined ? { prefix, tags } : { prefix, tags, name },
});

const waystones = [
  token(
    -1430091794,
    'tra co',
    'Monsters deal (20-30)% of Damage as Extra Cold',
    true,
    ['damage', 'cold'],
    'of Frost',
  ),
  token(
    1023145871,
    'tra fi',
    'Monsters deal (20-30)% of Damage as Extra Fire',
    true,
    ['damage', 'fire'],
    'of Flames',
  ),
  token(
    1023145872,
    'tra li',
    'Monsters deal (20-30)% of Damage as Extra Lightning',
    true,
    ['damage', 'lightning'],
    'of Storms',
  ),
  token(
    -822211350,
    'xtra d',
    'Monsters take (15-30)% reduced Extra Damage from Critical Hits',
    false,
    ['critical'],
    'Hardened',
  ),
  token(
    512338110,
    'ck sp',
    'Monsters have (20-30)% increased Attack Speed',
    true,
    ['speed'],
    'Hasted',
  ),
  token(
    512338111,
    'st sp',
    'Monsters have (20-30)% increased Cast Speed',
    true,
    ['speed'],
    'Chanting',
  ),
  token(
    77103355,
    'ed mov',
    'Monsters have (25-35)% increased Movement Speed',
    true,
    ['speed'],
    'Fleet',
  ),
  token(-30155001, 's poi', 'Monsters Poison on Hit', false, ['poison'], 'Venomous'),
  token(
    -30155002,
    'ed lif',
    'Players have (30-50)% reduced Life Recovery rate',
    false,
    ['life'],
    'of Draining',
  ),
  token(
    -30155003,
    'm res',
    'Players have -(10-20)% to all maximum Resistances',
    false,
    ['resistance'],
    'of Exposure',
  ),
  token(
    90812201,
    'rmou',
    'Monsters have (40-60)% increased Armour\nMonsters have (20-30)% increased Stun Threshold',
    true,
    ['defences'],
    'Armoured',
  ),
  token(401, 'ster da', '(15-25)% increased Monster Damage', true, ['damage'], 'Savage'),
  token(402, 'ster li', '(20-30)% more Monster Life', true, ['life'], 'Stalwart'),
  token(
    90812202,
    'acks$',
    'Monsters have 5 additional Rare Monster Packs',
    true,
    ['packs'],
    'Teeming',
  ),
];

const tablets = [
  token(700100, 'ed q', '(5-10)% increased Quantity of Items found in your Maps', true, [
    'quantity',
  ]),
  token(700101, 'rity o', '(10-20)% increased Rarity of Items found in your Maps', true, [
    'rarity',
  ]),
  token(700102, 'f rar', '(10-20)% increased number of Rare Monsters in your Maps', false, [
    'monsters',
  ]),
  token(700103, 'ic m', '(20-35)% increased Magic Monsters in your Maps', false, ['monsters']),
  token(700104, 'xper', '(5-8)% increased Experience gain in your Maps', false, ['experience']),
  token(700105, 'hes i', 'Breaches in your Maps have (10-20)% increased number of Monsters', true, [
    'breach',
  ]),
  token(700106, 'itu', 'Rituals in your Maps allow rerolling Favours an additional time', false, [
    'ritual',
  ]),
  token(
    700107,
    'ain an',
    'Your Maps contain an additional Breach\nBreach Monsters have 10% increased Rarity',
    true,
    ['breach'],
  ),
  token(700108, 'slow', 'Delirium Fog in your Maps dissipates (15-25)% slower', false, [
    'delirium',
  ]),
  token(700109, 'pedi', 'Expeditions in your Maps have (1-2) additional Explosives', false, [
    'expedition',
  ]),
];

const stat = (id, min, max, numberIndex = 0) => ({ id, min, max, numberIndex, hasRange: true });
const mod = (desc, regex, on, stats, affixes, extra = {}) => ({
  desc,
  regex,
  before: extra.before ?? [],
  on,
  after: extra.after ?? [],
  disabled: false,
  start: 0,
  end: 0,
  affixtype: extra.affixtype ?? 'prefix',
  stats,
  affixes,
});

const ringPrefixes = [
  mod(
    '+# to maximum Life',
    '\\d+ to maximum l',
    [0],
    [stat('base_maximum_life', 10, 119)],
    [
      { name: '+(10-19) to maximum Life', desc: 'Hale' },
      { name: '+(40-59) to maximum Life', desc: 'Vigorous' },
      { name: '+(100-119) to maximum Life', desc: 'Prime' },
    ],
  ),
  mod(
    '+# to maximum Mana',
    '\\d+ to maximum m',
    [0],
    [stat('base_maximum_mana', 10, 99)],
    [
      { name: '+(10-19) to maximum Mana', desc: 'Azure' },
      { name: '+(80-99) to maximum Mana', desc: 'Cobalt' },
    ],
  ),
  mod(
    'Adds # to # Physical Damage to Attacks',
    'ph.+atta',
    [],
    [stat('min_phys', 1, 9), stat('max_phys', 2, 15, 1)],
    [{ name: 'Adds (1-2) to (3-4) Physical Damage to Attacks', desc: 'Glinting' }],
    { before: [0] },
  ),
];
const ringSuffixes = [
  mod(
    '+#% to Fire Resistance',
    're res',
    [],
    [stat('fire_res', 6, 45)],
    [
      { name: '+(6-10)% to Fire Resistance', desc: 'of Kindling' },
      { name: '+(41-45)% to Fire Resistance', desc: 'of the Furnace' },
    ],
    { before: [0], affixtype: 'suffix' },
  ),
  mod(
    '+#% to Cold Resistance',
    'ld res',
    [],
    [stat('cold_res', 6, 45)],
    [{ name: '+(6-10)% to Cold Resistance', desc: 'of the Seal' }],
    { before: [0], affixtype: 'suffix' },
  ),
  mod(
    '#% increased Rarity of Items found',
    'd rari',
    [],
    [stat('rarity', 6, 24)],
    [{ name: '(6-10)% increased Rarity of Items found', desc: 'of Plunder' }],
    { before: [0], affixtype: 'suffix' },
  ),
];
const bootsPrefixes = [
  mod(
    '#% increased Movement Speed',
    'i.+mov',
    [],
    [stat('move_speed', 10, 35)],
    [
      { name: '(10-14)% increased Movement Speed', desc: "Runner's" },
      { name: '(30-35)% increased Movement Speed', desc: "Windrunner's" },
    ],
    { before: [0] },
  ),
  mod(
    '+# to maximum Life',
    '\\d+ to maximum l',
    [0],
    [stat('base_maximum_life', 10, 149)],
    [{ name: '+(10-19) to maximum Life', desc: 'Hale' }],
  ),
];
const bootsSuffixes = [
  mod(
    '+#% to Lightning Resistance',
    'ng res',
    [],
    [stat('light_res', 6, 45)],
    [{ name: '+(6-10)% to Lightning Resistance', desc: 'of the Cloud' }],
    { before: [0], affixtype: 'suffix' },
  ),
  mod(
    '+# to Dexterity',
    'o dex',
    [],
    [stat('dex', 5, 33)],
    [{ name: '+(5-8) to Dexterity', desc: 'of the Mongoose' }],
    { before: [0], affixtype: 'suffix' },
  ),
];
const amuletMods = [
  mod(
    '+# to Level of all Skills',
    'of all sk',
    [],
    [stat('all_skills', 1, 3)],
    [{ name: '+(1-3) to Level of all Skills', desc: 'of the Virtuoso' }],
    { before: [0], affixtype: 'suffix' },
  ),
  mod(
    '+# to Spirit',
    'to spi',
    [],
    [stat('spirit', 30, 50)],
    [{ name: '+(30-50) to Spirit', desc: 'Spiritual' }],
    { before: [0] },
  ),
];

const items = [
  {
    basetype: 'Rings',
    categoryRegex: [
      { category: 'prefix', warnings: [], modifiers: ringPrefixes },
      { category: 'suffix', warnings: [], modifiers: ringSuffixes },
      {
        category: 'corrupted',
        warnings: [],
        modifiers: [
          mod(
            '#% increased Cast Speed',
            'st spe',
            [],
            [stat('cast', 3, 6)],
            [{ name: '(3-6)% increased Cast Speed', desc: 'Corrupted' }],
            { before: [0] },
          ),
        ],
      },
    ],
  },
  {
    basetype: 'Boots',
    categoryRegex: [
      { category: 'prefix', warnings: [], modifiers: bootsPrefixes },
      { category: 'suffix', warnings: [], modifiers: bootsSuffixes },
    ],
  },
  {
    basetype: 'Amulets',
    categoryRegex: [
      { category: 'prefix', warnings: [], modifiers: [amuletMods[1]] },
      { category: 'suffix', warnings: [], modifiers: [amuletMods[0]] },
    ],
  },
];

const bases = [
  { name: 'Rings', items: ['Iron Ring', 'Ruby Ring', 'Sapphire Ring', 'Gold Ring'] },
  { name: 'Boots', items: ['Leather Shoes', 'Rawhide Boots', 'Laced Boots'] },
  { name: 'Amulets', items: ['Crimson Amulet', 'Lapis Amulet', 'Jade Amulet'] },
];

const faults = [...tokenFaults(waystones), ...tokenFaults(tablets)];
if (faults.length) {
  console.error(faults.join('\n'));
  process.exit(1);
}

out('Generated.Waystone.min.json', { tokens: waystones, optimizationTable: {} });
out('Generated.Tablet.min.json', { tokens: tablets, optimizationTable: {} });
out('Generated.Item.min.json', items);
out('Generated.Basetypes.Item.min.json', bases);

// Writes the price check's offline copies under static/data/: a small stat list and item list
// in the trade service's format, and the Italian table of the same stats. Our own selection;
// the live lists replace them whenever the trade service answers.
//   node scripts/trade-data.mjs
import { writeFileSync } from 'node:fs';
import { fileURLToPath } from 'node:url';

const out = (name) => fileURLToPath(new URL(`../static/data/${name}`, import.meta.url));

// Kept in step with normaliseStat in src/lib/price/item.ts (a unit test checks the output).
function normalise(text) {
  return text
    .toLowerCase()
    .replace(/<<[^>]*>>/g, ' ')
    .replace(/\[([^\]|]*)\|([^\]]*)\]/g, '$2')
    .replace(/\[([^\]]*)\]/g, '$1')
    .replace(/\([^)]*\)/g, ' ')
    .replace(/\{[^}]*\}/g, '#')
    .replace(/[+-]?\d+(?:[.,]\d+)?/g, '#')
    .replace(/[[\]{}%+\-.,'’:;/]/g, ' ')
    .replace(/\s+/g, ' ')
    .trim();
}

// A stable number for an id, so the files do not change between runs.
function code(text) {
  let h = 2166136261;
  for (const ch of text) h = Math.imul(h ^ ch.codePointAt(0), 16777619) >>> 0;
  return h;
}

// [English, Italian] stat texts.
const COMMON = [
  ['+# to maximum Life', '+# alla Vita massima'],
  ['+# to maximum Mana', '+# al Mana massimo'],
  ['+# to maximum Energy Shield', '+# allo Scudo energetico massimo'],
  ['#% increased maximum Life', '#% di Vita massima aumentata'],
  ['#% increased maximum Mana', '#% di Mana massimo aumentato'],
  ['+# to Strength', '+# alla Forza'],
  ['+# to Dexterity', '+# alla Destrezza'],
  ['+# to Intelligence', "+# all'Intelligenza"],
  ['+# to all Attributes', '+# a tutti gli Attributi'],
  ['+#% to Fire Resistance', '+#% alla Resistenza al fuoco'],
  ['+#% to Cold Resistance', '+#% alla Resistenza al freddo'],
  ['+#% to Lightning Resistance', '+#% alla Resistenza al fulmine'],
  ['+#% to Chaos Resistance', '+#% alla Resistenza al caos'],
  ['+#% to all Elemental Resistances', '+#% a tutte le Resistenze elementali'],
  ['#% increased Movement Speed', '#% di Velocità di movimento aumentata'],
  ['#% increased Attack Speed', "#% di Velocità d'attacco aumentata"],
  ['#% increased Cast Speed', '#% di Velocità di lancio aumentata'],
  ['#% increased Critical Hit Chance', '#% di Probabilità di colpo critico aumentata'],
  ['#% increased Critical Damage Bonus', '#% di Bonus ai danni critici aumentato'],
  ['#% increased Spell Damage', '#% di Danni degli incantesimi aumentati'],
  ['#% increased Physical Damage', '#% di Danni fisici aumentati'],
  ['#% increased Fire Damage', '#% di Danni da fuoco aumentati'],
  ['#% increased Cold Damage', '#% di Danni da freddo aumentati'],
  ['#% increased Lightning Damage', '#% di Danni da fulmine aumentati'],
  ['#% increased Chaos Damage', '#% di Danni da caos aumentati'],
  ['#% increased Elemental Damage', '#% di Danni elementali aumentati'],
  ['Adds # to # Physical Damage to Attacks', 'Aggiunge da # a # Danni fisici agli attacchi'],
  ['Adds # to # Fire Damage to Attacks', 'Aggiunge da # a # Danni da fuoco agli attacchi'],
  ['Adds # to # Cold Damage to Attacks', 'Aggiunge da # a # Danni da freddo agli attacchi'],
  ['Adds # to # Lightning Damage to Attacks', 'Aggiunge da # a # Danni da fulmine agli attacchi'],
  ['#% increased Armour', '#% di Armatura aumentata'],
  ['#% increased Evasion Rating', '#% di Evasione aumentata'],
  ['#% increased Energy Shield', '#% di Scudo energetico aumentato'],
  ['+# to Armour', "+# all'Armatura"],
  ['+# to Evasion Rating', "+# all'Evasione"],
  ['+# to Accuracy Rating', '+# alla Precisione'],
  ['#% increased Rarity of Items found', '#% di Rarità degli oggetti trovati aumentata'],
  ['#% increased Mana Regeneration Rate', '#% di Velocità di rigenerazione del mana aumentata'],
  ['# Life Regeneration per second', '# Vita rigenerata al secondo'],
  [
    'Leeches #% of Physical Attack Damage as Life',
    'Sottrae il #% dei Danni fisici degli attacchi come Vita',
  ],
  [
    'Leeches #% of Physical Attack Damage as Mana',
    'Sottrae il #% dei Danni fisici degli attacchi come Mana',
  ],
  ['Gain # Life per Enemy Killed', 'Ottieni # Vita per ogni nemico ucciso'],
  ['Gain # Mana per Enemy Killed', 'Ottieni # Mana per ogni nemico ucciso'],
  ['#% reduced Attribute Requirements', '#% di Requisiti di attributo ridotti'],
  ['#% increased Stun Threshold', '#% di Soglia di stordimento aumentata'],
  ['#% increased Light Radius', '#% di Raggio di luce aumentato'],
  ['+# to Level of all Spell Skills', '+# al Livello di tutte le abilità incantesimo'],
  ['+# to Level of all Melee Skills', '+# al Livello di tutte le abilità in mischia'],
  ['+# to Level of all Projectile Skills', '+# al Livello di tutte le abilità a proiettile'],
  ['+# to Level of all Minion Skills', '+# al Livello di tutte le abilità dei servitori'],
  ['#% increased Projectile Speed', '#% di Velocità dei proiettili aumentata'],
  ['#% increased Skill Effect Duration', "#% di Durata dell'effetto delle abilità aumentata"],
  ['#% increased Flask Charges gained', '#% di Cariche delle ampolle ottenute aumentate'],
  ['#% increased Charm Effect Duration', "#% di Durata dell'effetto dei talismani aumentata"],
  ['#% increased Block chance', '#% di Probabilità di bloccare aumentata'],
  ['#% increased Spirit', '#% di Spirito aumentato'],
  ['+# to Spirit', '+# allo Spirito'],
  ['#% of Damage taken Recouped as Life', '#% dei Danni subiti recuperati come Vita'],
  ['#% increased Freeze Buildup', '#% di Accumulo di congelamento aumentato'],
  ['#% increased chance to Ignite', '#% di Probabilità di incendiare aumentata'],
  ['#% increased chance to Shock', '#% di Probabilità di folgorare aumentata'],
  [
    '#% reduced Slowing Potency of Debuffs on You',
    '#% di Potenza dei rallentamenti subiti ridotta',
  ],
  ['#% less Damage taken from Critical Hits', '#% di Danni subiti dai colpi critici in meno'],
  ['Minions deal #% increased Damage', 'I servitori infliggono il #% di Danni aumentati'],
  ['Minions have #% increased maximum Life', 'I servitori hanno il #% di Vita massima aumentata'],
  ['#% increased Global Defences', '#% di Difese globali aumentate'],
];

// Weapon and armour lines that only count on the item itself.
const LOCAL = [
  ['Adds # to # Physical Damage (Local)', 'Aggiunge da # a # Danni fisici (Locale)'],
  ['Adds # to # Fire Damage (Local)', 'Aggiunge da # a # Danni da fuoco (Locale)'],
  ['Adds # to # Cold Damage (Local)', 'Aggiunge da # a # Danni da freddo (Locale)'],
  ['Adds # to # Lightning Damage (Local)', 'Aggiunge da # a # Danni da fulmine (Locale)'],
  ['#% increased Physical Damage (Local)', '#% di Danni fisici aumentati (Locale)'],
  ['#% increased Attack Speed (Local)', "#% di Velocità d'attacco aumentata (Locale)"],
  ['+#% to Critical Hit Chance (Local)', '+#% alla Probabilità di colpo critico (Locale)'],
  ['+# to Accuracy Rating (Local)', '+# alla Precisione (Locale)'],
  ['#% increased Armour (Local)', '#% di Armatura aumentata (Locale)'],
  ['#% increased Evasion Rating (Local)', '#% di Evasione aumentata (Locale)'],
  ['#% increased Energy Shield (Local)', '#% di Scudo energetico aumentato (Locale)'],
  ['+# to Armour (Local)', "+# all'Armatura (Locale)"],
  ['+# to Evasion Rating (Local)', "+# all'Evasione (Locale)"],
  ['+# to maximum Energy Shield (Local)', '+# allo Scudo energetico massimo (Locale)'],
  [
    '+# to Level of all Spell Skills (Local)',
    '+# al Livello di tutte le abilità incantesimo (Locale)',
  ],
];

const PSEUDO = [
  ['+# total maximum Life', '+# di Vita massima totale'],
  ['+# total maximum Mana', '+# di Mana massimo totale'],
  ['+#% total Elemental Resistance', '+#% di Resistenza elementale totale'],
  ['+#% total to Fire Resistance', '+#% totale alla Resistenza al fuoco'],
  ['+#% total to Cold Resistance', '+#% totale alla Resistenza al freddo'],
  ['+#% total to Lightning Resistance', '+#% totale alla Resistenza al fulmine'],
  ['+# total to Strength', '+# totale alla Forza'],
  ['+# total to Dexterity', '+# totale alla Destrezza'],
  ['+# total to Intelligence', "+# totale all'Intelligenza"],
  ['# Empty Prefix Modifiers', '# Modificatori prefisso liberi'],
  ['# Empty Suffix Modifiers', '# Modificatori suffisso liberi'],
];

const SANCTUM = [
  ['#% increased Honour restored', '#% di Onore ripristinato aumentato'],
  ['#% reduced Honour lost from Hits', '#% di Onore perso dai colpi ridotto'],
  ['+# to maximum Honour', "+# all'Onore massimo"],
  ['#% increased Merchant Prices', '#% di Prezzi del mercante aumentati'],
  [
    'Rooms have #% chance to grant an additional Reward',
    'Le stanze hanno il #% di probabilità di concedere una ricompensa aggiuntiva',
  ],
];

const SKILL = [
  ['Grants Skill: Level # Lightning Bolt', 'Conferisce abilità: Fulmine di livello #'],
  ['Grants Skill: Level # Fireball', 'Conferisce abilità: Palla di fuoco di livello #'],
  ['Grants Skill: Level # Frost Nova', 'Conferisce abilità: Nova di gelo di livello #'],
  ['Grants Skill: Level # Raise Zombie', 'Conferisce abilità: Rianima zombi di livello #'],
  ['Grants Skill: Level # Rolling Thunder', 'Conferisce abilità: Tuono rotolante di livello #'],
  ['Grants Skill: Level # Ember Shard', 'Conferisce abilità: Scheggia di brace di livello #'],
];

const RUNE = [
  [
    '#% increased Armour, Evasion and Energy Shield',
    '#% di Armatura, Evasione e Scudo energetico aumentati',
  ],
  ['Adds # to # Fire Damage', 'Aggiunge da # a # Danni da fuoco'],
  ['Adds # to # Cold Damage', 'Aggiunge da # a # Danni da freddo'],
  ['Adds # to # Lightning Damage', 'Aggiunge da # a # Danni da fulmine'],
  ['+#% to Fire Resistance', '+#% alla Resistenza al fuoco'],
  ['+#% to Cold Resistance', '+#% alla Resistenza al freddo'],
  ['+#% to Lightning Resistance', '+#% alla Resistenza al fulmine'],
  ['+# to maximum Life', '+# alla Vita massima'],
  ['+# to maximum Mana', '+# al Mana massimo'],
  ['#% increased Physical Damage (Local)', '#% di Danni fisici aumentati (Locale)'],
  ['#% increased Attack Speed (Local)', "#% di Velocità d'attacco aumentata (Locale)"],
  ['+# to Spirit', '+# allo Spirito'],
];

const GROUPS = [
  ['pseudo', 'Pseudo', PSEUDO],
  ['explicit', 'Explicit', [...COMMON, ...LOCAL, ...RUNE.slice(1, 4)]],
  ['implicit', 'Implicit', [...COMMON.slice(0, 40), ...LOCAL.slice(8)]],
  ['fractured', 'Fractured', [...COMMON.slice(0, 50), ...LOCAL]],
  ['crafted', 'Crafted', COMMON.slice(0, 30)],
  ['enchant', 'Enchant', [...COMMON.slice(10, 40), ...SANCTUM.slice(0, 2)]],
  ['rune', 'Augment', RUNE],
  ['desecrated', 'Desecrated', [...COMMON.slice(0, 45), ...LOCAL.slice(0, 10)]],
  ['sanctum', 'Sanctum', SANCTUM],
  ['skill', 'Skill', SKILL],
];

const italian = {};
const stats = {
  result: GROUPS.map(([group, label, list]) => ({
    id: group,
    label,
    entries: list.map(([text, it]) => {
      const type = group === 'rune' ? 'augment' : group;
      if (group !== 'pseudo') {
        const key = normalise(it);
        const english = normalise(text);
        const known = (italian[key] ??= []);
        if (!known.includes(english)) known.push(english);
      }
      return { id: `${group}.stat_${code(text)}`, text, type };
    }),
  })),
};

// Item bases of every class, and a few unique items of our own.
const BASES = {
  accessory: [
    'Sapphire Ring',
    'Ruby Ring',
    'Topaz Ring',
    'Iron Ring',
    'Gold Ring',
    'Amethyst Ring',
    'Prismatic Ring',
    'Lapis Amulet',
    'Jade Amulet',
    'Amber Amulet',
    'Gold Amulet',
    'Solar Amulet',
    'Stellar Amulet',
    'Leather Belt',
    'Heavy Belt',
    'Utility Belt',
    'Rawhide Belt',
    'Plate Belt',
  ],
  armour: [
    'Leather Vest',
    'Full Plate',
    'Tattered Robe',
    'Chain Mail',
    'Scale Mail',
    'Silk Robe',
    'Hunting Coat',
    'Iron Cuirass',
    'Rusted Greathelm',
    'Leather Cap',
    'Twig Circlet',
    'Soldier Greathelm',
    'Hewn Mask',
    'Stocky Mitts',
    'Suede Bracers',
    'Torn Gloves',
    'Ringmail Gauntlets',
    'Rough Greaves',
    'Laced Boots',
    'Straw Sandals',
    'Mail Sabatons',
    'Splintered Tower Shield',
    'Hardwood Targe',
    'Crude Buckler',
    'Leather Buckler',
    'Twig Focus',
    'Woven Focus',
    'Broadhead Quiver',
    'Fire Quiver',
  ],
  weapon: [
    'Crude Bow',
    'Shortbow',
    'Recurve Bow',
    'Makeshift Crossbow',
    'Tense Crossbow',
    'Withered Wand',
    'Bone Wand',
    'Ashen Staff',
    'Gelid Staff',
    'Wrapped Quarterstaff',
    'Long Quarterstaff',
    'Rattling Sceptre',
    'Wooden Club',
    'Smithing Hammer',
    'Felled Greatclub',
    'Hardwood Spear',
    'Ironhead Spear',
    'Crude Claw',
    'Arced Dagger',
    'Glass Shank',
    'Rusted Axe',
    'Splitting Greataxe',
    'Shortsword',
    'Broadsword',
    'Iron Flail',
    'Pronged Talisman',
  ],
  flask: [
    'Lesser Life Flask',
    'Medium Life Flask',
    'Greater Life Flask',
    'Lesser Mana Flask',
    'Medium Mana Flask',
    'Thawing Charm',
    'Staunching Charm',
    'Antidote Charm',
  ],
  jewel: ['Ruby', 'Emerald', 'Sapphire', 'Time-Lost Ruby', 'Time-Lost Emerald'],
  gem: ['Uncut Skill Gem', 'Uncut Support Gem', 'Uncut Spirit Gem'],
  currency: [
    'Exalted Orb',
    'Divine Orb',
    'Chaos Orb',
    'Orb of Alchemy',
    'Regal Orb',
    'Vaal Orb',
    'Orb of Annulment',
    'Mirror of Kalandra',
    'Orb of Transmutation',
    'Orb of Augmentation',
  ],
  map: [
    'Waystone (Tier 1)',
    'Waystone (Tier 5)',
    'Waystone (Tier 10)',
    'Waystone (Tier 15)',
    'Precursor Tablet',
    'Breach Tablet',
    'Expedition Tablet',
  ],
  sanctum: ['Urn Relic', 'Amphora Relic', 'Vase Relic', 'Seal Relic', 'Coffer Relic'],
  misc: ['Barya of Embers', 'Djinn Barya', 'Inscribed Ultimatum', 'Simulacrum Splinter'],
};
const UNIQUES = {
  accessory: [
    ['Knot of Small Hours', 'Iron Ring'],
    ['Ledger of Ash', 'Gold Amulet'],
    ['Tallow Cord', 'Leather Belt'],
  ],
  armour: [
    ['Mantle of the Low Tide', 'Silk Robe'],
    ['Lantern Brow', 'Leather Cap'],
    ['Cinderstep', 'Laced Boots'],
  ],
  weapon: [
    ['Gullwing Recurve', 'Recurve Bow'],
    ['Quiet Verdict', 'Wooden Club'],
    ['Hearthbrand', 'Ashen Staff'],
  ],
  flask: [['Wellspring of Marrow', 'Medium Life Flask']],
  jewel: [['Glass of Old Roads', 'Sapphire']],
};
const LABELS = {
  accessory: 'Accessories',
  armour: 'Armour',
  weapon: 'Weapons',
  flask: 'Flasks',
  jewel: 'Jewels',
  gem: 'Gems',
  currency: 'Currency',
  map: 'Maps',
  sanctum: 'Sanctum Research',
  misc: 'Miscellaneous',
};
const items = {
  result: Object.keys(BASES).map((id) => ({
    id,
    label: LABELS[id],
    entries: [
      ...BASES[id].map((type) => ({ type })),
      ...(UNIQUES[id] ?? []).map(([name, type]) => ({
        name,
        type,
        text: `${name} ${type}`,
        flags: { unique: true },
      })),
    ],
  })),
};

writeFileSync(out('trade-stats.json'), JSON.stringify(stats));
writeFileSync(out('trade-items.json'), JSON.stringify(items));
writeFileSync(out('price-it.json'), JSON.stringify({ stats: italian }));
const count = stats.result.reduce((n, g) => n + g.entries.length, 0);
console.log(
  `${count} stats, ${Object.keys(italian).length} Italian texts, ${items.result.reduce((n, g) => n + g.entries.length, 0)} items`,
);

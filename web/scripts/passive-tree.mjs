// Generates passive trees in the format of /data/poe2-passive.json: the small sample the
// program ships (`node scripts/passive-tree.mjs` writes static/data/poe2-passive.json) and the
// full-size trees the tests and benchmarks draw. The real export of the tree replaces the sample.
import { writeFileSync } from 'node:fs';
import { fileURLToPath } from 'node:url';

/** The classes the guides use, each with its ascendancies. */
export const SAMPLE_CLASSES = [
  { name: 'Warrior', ascendancies: ['Titan', 'Warbringer', 'Smith of Kitava'] },
  { name: 'Ranger', ascendancies: ['Deadeye', 'Pathfinder'] },
  { name: 'Huntress', ascendancies: ['Amazon', 'Ritualist'] },
  { name: 'Mercenary', ascendancies: ['Witchhunter', 'Tactician', 'Infiltrator'] },
  { name: 'Monk', ascendancies: ['Invoker', 'Acolyte of Chayula'] },
  { name: 'Sorceress', ascendancies: ['Stormweaver', 'Chronomancer'] },
  { name: 'Witch', ascendancies: ['Infernalist', 'Blood Mage', 'Lich'] },
  { name: 'Druid', ascendancies: ['Oracle', 'Shaman'] },
];

const SMALL = [
  ['Strength', '+8 to Strength'],
  ['Dexterity', '+8 to Dexterity'],
  ['Intelligence', '+8 to Intelligence'],
  ['Life', '+10 to maximum Life'],
  ['Mana', '+10 to maximum Mana'],
  ['Attack Damage', '10% increased Attack Damage'],
  ['Spell Damage', '10% increased Spell Damage'],
  ['Armour', '15% increased Armour'],
  ['Evasion', '15% increased Evasion Rating'],
  ['Energy Shield', '12% increased maximum Energy Shield'],
  ['Minion Damage', 'Minions deal 10% increased Damage'],
  ['Projectile Damage', '10% increased Projectile Damage'],
];
const NOTABLE = [
  'Heavy Hand',
  'Iron Will',
  'Quick Draw',
  'Deep Roots',
  'Storm Caller',
  'Cold Blood',
  'Ember Heart',
  'Sharp Eyes',
  'Stone Skin',
  'Wild Growth',
  'Thundering Step',
  'Patient Hunter',
  'Grave Whispers',
  'Spirit Bond',
  'Blade Dancer',
  'Measured Breath',
];
const KEYSTONE = ['Unbending', 'Glass Heart', 'Long Shadow', 'Still Waters', 'Blood Price'];

function random(seed) {
  let s = seed >>> 0 || 1;
  return () => {
    s ^= s << 13;
    s ^= s >>> 17;
    s ^= s << 5;
    return (s >>> 0) / 4294967296;
  };
}

const slug = (text) =>
  text
    .toLowerCase()
    .replace(/[^a-z0-9]+/g, '_')
    .replace(/^_|_$/g, '');

/**
 * A tree of `classes`, each with `paths` branches of `length` nodes leaving its start, rings of
 * arcs between neighbouring branches, and `ascNodes` nodes in every ascendancy's small tree.
 */
export function generateTree({
  classes = SAMPLE_CLASSES,
  paths = 4,
  length = 8,
  ascNodes = 6,
  options = 3,
  seed = 7,
  source = 'Sample tree made for tests and development, not the game data: the tree export replaces it',
  treeVersion = '0_4',
} = {}) {
  const rand = random(seed);
  const nodes = [];
  const edges = [];
  let hash = 1000;
  const add = (node) => {
    const full = { hash: hash++, ...node };
    full.x = Math.round(full.x);
    full.y = Math.round(full.y);
    nodes.push(full);
    return full;
  };
  const outClasses = [];
  const sector = (2 * Math.PI) / classes.length;
  classes.forEach((cls, c) => {
    const angle = c * sector - Math.PI / 2;
    const start = add({
      id: `${slug(cls.name)}_start`,
      name: cls.name.toUpperCase(),
      type: 'class-start',
      x: Math.cos(angle) * 2600,
      y: Math.sin(angle) * 2600,
    });
    outClasses.push({ name: cls.name, start: start.hash, ascendancies: [...cls.ascendancies] });
    const branches = [];
    for (let p = 0; p < paths; p++) {
      const spread = (p / Math.max(1, paths - 1) - 0.5) * sector * 0.8;
      const a = angle + spread;
      const branch = [];
      let previous = start;
      for (let i = 0; i < length; i++) {
        const r = 2600 + 420 * (i + 1);
        const last = i === length - 1;
        const notable = last || (i % 5 === 4 && i > 0);
        const attribute = !notable && i % 3 === 1;
        const kind = SMALL[(p * 7 + i * 3 + c) % SMALL.length];
        let node;
        if (last && p % 3 === 1) {
          const name = KEYSTONE[(c + p) % KEYSTONE.length];
          node = add({
            id: `${slug(cls.name)}_keystone_${p}`,
            name,
            type: 'keystone',
            x: Math.cos(a) * r,
            y: Math.sin(a) * r,
            stats: [`${name}: a keystone of the sample tree`],
          });
        } else if (last && p % 4 === 3) {
          node = add({
            id: `${slug(cls.name)}_jewel_${p}`,
            name: 'Jewel Socket',
            type: 'jewel',
            x: Math.cos(a) * r,
            y: Math.sin(a) * r,
          });
        } else if (notable) {
          const name = NOTABLE[(c * 5 + p * 3 + i) % NOTABLE.length];
          node = add({
            id: `${slug(cls.name)}_notable_${p}_${i}`,
            name,
            type: 'notable',
            x: Math.cos(a) * r,
            y: Math.sin(a) * r,
            stats: [
              kind[1].replace(/\d+/, (n) => String(Number(n) * 2)),
              '5% increased Skill Speed',
            ],
          });
        } else if (attribute) {
          node = add({
            id: `${slug(cls.name)}_attribute_${p}_${i}`,
            name: 'Attribute',
            type: 'attribute',
            x: Math.cos(a) * r,
            y: Math.sin(a) * r,
            stats: ['+5 to any Attribute'],
          });
        } else {
          node = add({
            id: `${slug(cls.name)}_${slug(kind[0])}_${p}_${i}`,
            name: kind[0],
            type: 'small',
            x: Math.cos(a) * r + (rand() - 0.5) * 40,
            y: Math.sin(a) * r + (rand() - 0.5) * 40,
            stats: [kind[1]],
          });
        }
        edges.push([previous.hash, node.hash]);
        branch.push({ node, r });
        previous = node;
      }
      branches.push(branch);
    }
    // Rings: neighbouring branches meet along arcs around the centre.
    for (let p = 0; p + 1 < branches.length; p++)
      for (let i = 1; i < length - 1; i += 3) {
        const a = branches[p][i];
        const b = branches[p + 1][i];
        edges.push([a.node.hash, b.node.hash, Math.round(a.r), 1]);
      }
    // Options: an attribute node's choices, drawn as the node they stand for.
    const attribute = nodes.find((n) => n.type === 'attribute' && n.id.startsWith(slug(cls.name)));
    if (attribute)
      ['Strength', 'Dexterity', 'Intelligence'].slice(0, options).forEach((stat) =>
        add({
          id: `${attribute.id}_${slug(stat)}`,
          name: stat,
          type: 'option',
          x: attribute.x,
          y: attribute.y,
          of: attribute.hash,
          stats: [`+5 to ${stat}`],
        }),
      );
    // Ascendancies: small trees around the origin, drawn one at a time.
    for (const asc of cls.ascendancies) {
      const ascStart = add({
        id: `${slug(asc)}_start`,
        name: asc,
        type: 'ascendancy-start',
        x: 0,
        y: 0,
        asc,
      });
      let previous = ascStart;
      for (let i = 0; i < ascNodes; i++) {
        const a = (i / ascNodes) * 2 * Math.PI;
        const r = i % 2 ? 900 : 520;
        const notable = i % 2 === 1;
        const node = add({
          id: `${slug(asc)}_${notable ? 'notable' : 'small'}_${i}`,
          name: notable ? `${asc}: ${NOTABLE[(i + c) % NOTABLE.length]}` : `${asc}: Focus`,
          type: notable ? 'notable' : 'small',
          x: Math.cos(a) * r,
          y: Math.sin(a) * r,
          asc,
          stats: [notable ? '20% more Damage with your main skill' : '4% increased Skill Speed'],
        });
        edges.push([notable ? previous.hash : ascStart.hash, node.hash]);
        if (!notable) previous = node;
      }
    }
  });
  const xs = nodes.map((n) => n.x);
  const ys = nodes.map((n) => n.y);
  return {
    source,
    treeVersion,
    bounds: {
      minX: Math.min(...xs),
      minY: Math.min(...ys),
      maxX: Math.max(...xs),
      maxY: Math.max(...ys),
    },
    classes: outClasses,
    nodes,
    edges,
  };
}

/** About the size of the game's tree: 10 classes, some 5,000 nodes. */
export function generateFullTree() {
  const classes = [
    ...SAMPLE_CLASSES,
    { name: 'Mystic', ascendancies: ['Seer', 'Warden'] },
    { name: 'Duelist', ascendancies: ['Gladiator', 'Champion'] },
  ];
  return generateTree({ classes, paths: 30, length: 15, ascNodes: 20, seed: 11 });
}

if (process.argv[1] === fileURLToPath(import.meta.url)) {
  const out = new URL('../static/data/poe2-passive.json', import.meta.url);
  writeFileSync(out, JSON.stringify(generateTree()) + '\n');
  console.log(`wrote ${fileURLToPath(out)}`);
}

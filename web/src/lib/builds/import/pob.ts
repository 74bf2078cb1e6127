// The planner's XML export: classes, skill sets, item sets, passive trees and notes.
import {
  BuildImportError,
  importStamp,
  stripColourCodes,
  type BuildItem,
  type ImportedBuild,
  type ItemSet,
  type PassiveTree,
  type Rarity,
  type SkillGroup,
  type SkillSet,
  type SupportGem,
} from '../model';
import { gemDisplayName, gemTypeFromId, gemTypeFromName } from './gems';

const POB_SLOTS: Record<string, string> = {
  'Weapon 1': 'weapon1',
  'Weapon 2': 'offhand',
  'Weapon 1 Swap': 'weapon2',
  Helm: 'helm',
  Helmet: 'helm',
  'Body Armour': 'body',
  Gloves: 'gloves',
  Boots: 'boots',
  Amulet: 'amulet',
  Belt: 'belt',
  'Ring 1': 'ring1',
  'Ring 2': 'ring2',
  'Flask 1': 'flask1',
  'Flask 2': 'flask2',
  'Flask 3': 'flask3',
  'Charm 1': 'charm1',
  'Charm 2': 'charm2',
  'Charm 3': 'charm3',
  Trinket: 'trinket',
};

const SKIPPED_PREFIXES = [
  'Sockets:',
  'LevelReq:',
  'Unique ID:',
  'Selected Variant',
  'Implicits:',
  'League:',
  'Crafted Modifiers:',
];

/** A parse error anywhere in the document: engines put the element in different places. */
function hasParseError(doc: Document): boolean {
  return (
    doc.getElementsByTagName('parsererror').length > 0 ||
    doc.getElementsByTagNameNS('*', 'parsererror').length > 0
  );
}

const children = (parent: Element, name: string) =>
  Array.from(parent.children).filter((c) => c.tagName === name);
const all = (parent: Element | Document, name: string) =>
  Array.from(parent.getElementsByTagName(name));

function positiveWhole(text: string | null): number | undefined {
  if (text === null || !/^\s*\d+\s*$/.test(text)) return undefined;
  const n = Number(text);
  return n > 0 ? n : undefined;
}

function setName(title: string, count: number, position: number, word: string): string {
  if (title) return title;
  return count === 1 ? 'Default' : `${word} ${position + 1}`;
}

function gemsOf(skill: Element): { name: string; id: string; level?: number; quality?: number }[] {
  const gems = [];
  for (const gem of all(skill, 'Gem')) {
    const name = gem.getAttribute('nameSpec') ?? '';
    if (!name) continue;
    const entry: { name: string; id: string; level?: number; quality?: number } = {
      name,
      id: gem.getAttribute('gemId') ?? '',
    };
    const level = positiveWhole(gem.getAttribute('level'));
    const quality = positiveWhole(gem.getAttribute('quality'));
    if (level !== undefined) entry.level = level;
    if (quality !== undefined) entry.quality = quality;
    gems.push(entry);
  }
  return gems;
}

const typeOf = (gem: { name: string; id: string }) =>
  gem.id ? gemTypeFromId(gem.id) : gemTypeFromName(gem.name);

function skillGroupsOf(scope: Element | Document): SkillGroup[] {
  const groups: SkillGroup[] = [];
  for (const skill of all(scope, 'Skill')) {
    const gems = gemsOf(skill);
    if (!gems.length) continue;
    const [main, ...rest] = gems;
    if (groups.some((g) => g.mainSkill === main.name)) continue;
    const group: SkillGroup = {
      mainSkill: main.name,
      mainType: typeOf(main),
      supports: rest.map((g) => {
        const support: SupportGem = { name: g.name, type: typeOf(g) };
        if (g.level !== undefined) support.level = g.level;
        if (g.quality !== undefined) support.quality = g.quality;
        return support;
      }),
    };
    if (main.level !== undefined) group.mainLevel = main.level;
    if (main.quality !== undefined) group.mainQuality = main.quality;
    groups.push(group);
  }
  return groups;
}

/** One item of the planner's item text, or null when it has no name. */
export function parsePobItem(text: string, slot: string): BuildItem | null {
  const lines = text
    .split(/\r?\n/)
    .map((l) => l.replace(/\{[^}]*\}/g, '').trim())
    .filter((l) => l !== '' && !l.startsWith('Socketed Gems'));
  if (lines.length < 2) return null;
  let at = 0;
  let rarity: Rarity = 'Normal';
  if (/^rarity:/i.test(lines[0])) {
    const word = lines[0]
      .slice(lines[0].indexOf(':') + 1)
      .trim()
      .toUpperCase();
    rarity =
      word === 'UNIQUE'
        ? 'Unique'
        : word === 'RARE'
          ? 'Rare'
          : word === 'MAGIC'
            ? 'Magic'
            : 'Normal';
    at = 1;
  }
  const name = lines[at] ?? '';
  let base = name;
  at += 1;
  if (rarity === 'Rare' || rarity === 'Unique') {
    base = lines[at] ?? name;
    at += 1;
  }
  if (!name) return null;
  const item: BuildItem = { slot, name, base, rarity, mods: [], corrupted: false };
  let inRequirements = false;
  for (const line of lines.slice(at)) {
    if (/^-{8,}$/.test(line)) {
      inRequirements = false;
      continue;
    }
    if (line.toLowerCase() === 'corrupted') {
      item.corrupted = true;
      continue;
    }
    if (line.startsWith('Requirements:')) {
      inRequirements = true;
      continue;
    }
    if (line.startsWith('Quality:')) {
      const n = /\d+/.exec(line);
      if (n) item.quality = Number(n[0]);
      continue;
    }
    if (line.startsWith('Item Level:')) {
      const n = /\d+/.exec(line);
      if (n) item.itemLevel = Number(n[0]);
      continue;
    }
    if (SKIPPED_PREFIXES.some((p) => line.startsWith(p))) continue;
    if (inRequirements) {
      const req = /^(\w+):\s*(\d+)$/.exec(line);
      if (req) {
        const word = req[1].toLowerCase();
        if (word === 'level' || word === 'str' || word === 'dex' || word === 'int') {
          item.requirements = { ...item.requirements, [word]: Number(req[2]) };
          continue;
        }
      }
    }
    item.mods.push(line);
  }
  return item;
}

function nodeList(text: string | null): string[] {
  return (text ?? '')
    .split(',')
    .map((v) => v.trim())
    .filter((v) => /^\d+$/.test(v));
}

function passiveTreesOf(doc: Document): { trees: PassiveTree[]; active: number } {
  const tree = all(doc, 'Tree')[0];
  if (!tree) return { trees: [], active: 0 };
  const specs = children(tree, 'Spec');
  const trees = specs.map((spec, i) => {
    const title = stripColourCodes(spec.getAttribute('title') ?? '').trim();
    return {
      title: title || (specs.length === 1 ? 'Default' : `Tree ${i + 1}`),
      nodes: nodeList(spec.getAttribute('nodes')),
      weaponSet1: nodeList(children(spec, 'WeaponSet1')[0]?.getAttribute('nodes') ?? null),
      weaponSet2: nodeList(children(spec, 'WeaponSet2')[0]?.getAttribute('nodes') ?? null),
    };
  });
  const wanted = Number(tree.getAttribute('activeSpec') ?? '1') - 1;
  const active = Number.isInteger(wanted) && wanted >= 0 && wanted < trees.length ? wanted : 0;
  return { trees, active };
}

function skillSetsOf(doc: Document): { sets: SkillSet[]; active: number } {
  const skills = all(doc, 'Skills')[0];
  const activeId = skills?.getAttribute('activeSkillSet') ?? '1';
  const elements = all(doc, 'SkillSet');
  if (!elements.length)
    return { sets: [{ id: '1', name: 'Default', skillGroups: skillGroupsOf(doc) }], active: 0 };
  const sets = elements.map((el, i) => ({
    id: el.getAttribute('id') ?? '1',
    name: setName(el.getAttribute('title') ?? '', elements.length, i, 'Skill Set'),
    skillGroups: skillGroupsOf(el),
  }));
  return {
    sets,
    active: Math.max(
      0,
      sets.findIndex((s) => s.id === activeId),
    ),
  };
}

function itemSetsOf(doc: Document): { sets: ItemSet[]; active: number } {
  const items = all(doc, 'Items')[0];
  const activeId = items?.getAttribute('activeItemSet') ?? '1';
  const texts = new Map<string, string>();
  if (items)
    for (const item of children(items, 'Item'))
      texts.set(item.getAttribute('id') ?? '', (item.textContent ?? '').trim());
  const elements = all(doc, 'ItemSet');
  if (!elements.length) return { sets: [{ id: '1', name: 'Default', items: [] }], active: 0 };
  const sets = elements.map((el, i) => {
    const list: BuildItem[] = [];
    for (const slot of all(el, 'Slot')) {
      const key = POB_SLOTS[slot.getAttribute('name') ?? ''];
      const itemId = slot.getAttribute('itemId') ?? '';
      if (!key || itemId === '' || itemId === '0' || !texts.has(itemId)) continue;
      const item = parsePobItem(texts.get(itemId) ?? '', key);
      if (item) list.push(item);
    }
    return {
      id: el.getAttribute('id') ?? '1',
      name: setName(el.getAttribute('title') ?? '', elements.length, i, 'Item Set'),
      items: list,
    };
  });
  return {
    sets,
    active: Math.max(
      0,
      sets.findIndex((s) => s.id === activeId),
    ),
  };
}

/** Parses the planner's XML; the text is kept whole as the calculation input. */
export function parsePobXml(xml: string): ImportedBuild {
  const doc = new DOMParser().parseFromString(xml, 'application/xml');
  if (hasParseError(doc)) throw new BuildImportError('incomplete', 'PoB XML does not parse');
  const root = doc.documentElement?.tagName;
  if (root === 'PathOfBuilding') throw new BuildImportError('poe1', 'a Path of Exile 1 build');
  if (root !== 'PathOfBuilding2') throw new BuildImportError('not-build', 'not a planner build');
  const build = all(doc, 'Build')[0];
  const level = Number.parseInt(build?.getAttribute('level') ?? '', 10);
  const skills = skillSetsOf(doc);
  const items = itemSetsOf(doc);
  const trees = passiveTreesOf(doc);
  return {
    className: build?.getAttribute('className') || 'Unknown',
    ascendClassName: build?.getAttribute('ascendClassName') ?? '',
    level: Number.isFinite(level) ? level : 1,
    source: 'pob',
    skillSets: skills.sets,
    itemSets: items.sets,
    activeSkillSet: skills.active,
    activeItemSet: items.active,
    notes: (all(doc, 'Notes')[0]?.textContent ?? '').trim(),
    importedAt: importStamp(),
    passiveTrees: trees.trees,
    activePassiveTree: trees.active,
    pobXml: xml,
  };
}

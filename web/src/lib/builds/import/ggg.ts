// The game's own build planner file (`.build`, JSON).
import {
  SLOT_LABELS,
  importStamp,
  isRecord,
  type BuildItem,
  type ImportedBuild,
  type PassiveTree,
  type SkillGroup,
  type SupportGem,
} from '../model';
import { gemDisplayName, gemTypeFromId } from './gems';

const INVENTORY_SLOTS: Record<string, string> = {
  Weapon1: 'weapon1',
  Offhand1: 'offhand',
  Weapon2: 'weapon2',
  Helm: 'helm',
  BodyArmour: 'body',
  Gloves: 'gloves',
  Boots: 'boots',
  Amulet: 'amulet',
  Belt: 'belt',
  Ring: 'ring1',
  Ring2: 'ring2',
  Flask1: 'flask1',
  Flask2: 'flask2',
  Flask3: 'flask3',
  Charm1: 'charm1',
  Charm2: 'charm2',
  Charm3: 'charm3',
};

const CHARMS = ['charm1', 'charm2', 'charm3'];

export function slotOfInventoryId(id: string): string | undefined {
  if (Object.hasOwn(INVENTORY_SLOTS, id)) return INVENTORY_SLOTS[id];
  const bare = id.replace(/\d+$/, '');
  return Object.hasOwn(INVENTORY_SLOTS, bare) ? INVENTORY_SLOTS[bare] : undefined;
}

const text = (value: unknown) => (typeof value === 'string' ? value : '');
const cleanTags = (value: string) => value.replace(/<[^>]*>/g, '').replace(/[{}]/g, '');

function fromLevelOf(interval: unknown): number | undefined {
  const first = Array.isArray(interval) ? interval[0] : undefined;
  return typeof first === 'number' && first > 1 ? first : undefined;
}

function skillGroups(skills: unknown): SkillGroup[] {
  const groups: SkillGroup[] = [];
  for (const entry of Array.isArray(skills) ? skills : []) {
    if (!isRecord(entry) || typeof entry.id !== 'string' || !entry.id) continue;
    const mainSkill = gemDisplayName(entry.id);
    if (groups.some((g) => g.mainSkill === mainSkill)) continue;
    const supports: SupportGem[] = [];
    for (const s of Array.isArray(entry.support_skills) ? entry.support_skills : []) {
      const id = typeof s === 'string' ? s : isRecord(s) && typeof s.id === 'string' ? s.id : '';
      if (!id) continue;
      const support: SupportGem = { name: gemDisplayName(id), type: gemTypeFromId(id) };
      const from = isRecord(s) ? fromLevelOf(s.level_interval) : undefined;
      if (from !== undefined) support.fromLevel = from;
      supports.push(support);
    }
    const group: SkillGroup = { mainSkill, mainType: gemTypeFromId(entry.id), supports };
    const from = fromLevelOf(entry.level_interval);
    if (from !== undefined) group.mainFromLevel = from;
    groups.push(group);
  }
  return groups;
}

function items(file: Record<string, unknown>): BuildItem[] {
  const source = Array.isArray(file.items) ? file.items : file.inventory_slots;
  const bySlot = new Map<string, BuildItem>();
  for (const entry of Array.isArray(source) ? source : []) {
    if (!isRecord(entry)) continue;
    let slot = slotOfInventoryId(text(entry.inventory_id));
    if (!slot) continue;
    if (bySlot.has(slot)) {
      if (!CHARMS.includes(slot)) continue;
      const free = CHARMS.find((c) => !bySlot.has(c));
      if (!free) continue;
      slot = free;
    }
    const lines = cleanTags(text(entry.additional_text))
      .split(/\r?\n/)
      .map((l) => l.trim())
      .filter((l) => l !== '' && !/^-+$/.test(l));
    const unique = text(entry.unique_name);
    let item: BuildItem;
    if (unique) {
      item = { slot, name: unique, base: unique, rarity: 'Unique', mods: lines, corrupted: false };
    } else {
      const name = lines[0] ?? SLOT_LABELS[slot] ?? slot;
      const mods = lines.slice(1);
      item = {
        slot,
        name,
        base: name,
        rarity: mods.length ? 'Rare' : 'Normal',
        mods,
        corrupted: false,
      };
    }
    const from = fromLevelOf(entry.level_interval);
    if (from !== undefined) item.fromLevel = from;
    bySlot.set(slot, item);
  }
  return [...bySlot.values()];
}

function passiveTrees(file: Record<string, unknown>, title: string): PassiveTree[] {
  const sets = new Map<string, number>();
  for (const entry of Array.isArray(file.passives) ? file.passives : []) {
    if (!isRecord(entry) || typeof entry.id !== 'string' || !entry.id) continue;
    const set = entry.weapon_set === 1 || entry.weapon_set === 2 ? entry.weapon_set : 0;
    sets.set(entry.id, set);
  }
  if (!sets.size) return [];
  const ids = [...sets.keys()];
  return [
    {
      title,
      nodes: ids,
      weaponSet1: ids.filter((id) => sets.get(id) === 1),
      weaponSet2: ids.filter((id) => sets.get(id) === 2),
    },
  ];
}

/** A game build file: the object is already JSON-parsed. */
export function parseGameBuildFile(file: Record<string, unknown>): ImportedBuild {
  const name = text(file.name);
  const className = text(file.ascendancy).replace(/\d+$/, '').trim() || 'Unknown';
  const build: ImportedBuild = {
    className,
    ascendClassName: '',
    level: 0,
    buildName: name,
    source: 'ggg',
    skillSets: [{ id: '1', name: 'Default', skillGroups: skillGroups(file.skills) }],
    itemSets: [{ id: '1', name: 'Default', items: items(file) }],
    activeSkillSet: 0,
    activeItemSet: 0,
    notes: cleanTags(text(file.description)),
    importedAt: importStamp(),
    passiveTrees: passiveTrees(file, name || 'Build'),
    activePassiveTree: 0,
  };
  if (typeof file.author === 'string' && file.author) build.author = file.author;
  if (typeof file.link === 'string' && /^https?:\/\//i.test(file.link)) build.sourceUrl = file.link;
  return build;
}

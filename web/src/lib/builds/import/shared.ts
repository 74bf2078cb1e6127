// The build one installation copies for another: {"v":1,"app":"Wickmere","build":{…}}.
import {
  BuildImportError,
  importStamp,
  isRecord,
  type ImportedBuild,
  type SkillGroup,
} from '../model';
import { gemTypeFromName } from './gems';

export const SHARED_APP = 'Wickmere';

export function isSharedBuild(value: Record<string, unknown>): boolean {
  return value.app === SHARED_APP && 'build' in value;
}

/** The text the builds view copies; members in the order other installations expect. */
export function sharedBuildText(build: ImportedBuild): string {
  return JSON.stringify({ v: 1, app: SHARED_APP, build });
}

const isString = (v: unknown) => typeof v === 'string';
const isNumber = (v: unknown) => typeof v === 'number' && Number.isFinite(v);
const isBool = (v: unknown) => typeof v === 'boolean';
const optional = (v: unknown, check: (v: unknown) => boolean) => v === undefined || check(v);
const listOf = (v: unknown, check: (v: unknown) => boolean) =>
  Array.isArray(v) && v.every((x) => check(x));
const GEM_TYPES = ['skill', 'support', 'spirit'];
const RARITIES = ['Normal', 'Magic', 'Rare', 'Unique'];

const isSupport = (s: unknown) =>
  isRecord(s) &&
  isString(s.name) &&
  optional(s.type, (t) => GEM_TYPES.includes(t as string)) &&
  optional(s.level, isNumber) &&
  optional(s.quality, isNumber) &&
  optional(s.fromLevel, isNumber);

const isGroup = (g: unknown) =>
  isRecord(g) &&
  isString(g.mainSkill) &&
  optional(g.mainType, (t) => GEM_TYPES.includes(t as string)) &&
  listOf(g.supports, isSupport) &&
  optional(g.mainLevel, isNumber) &&
  optional(g.mainQuality, isNumber) &&
  optional(g.mainFromLevel, isNumber);

const isRequirements = (r: unknown) =>
  isRecord(r) && ['level', 'str', 'dex', 'int'].every((k) => optional(r[k], isNumber));

const isItem = (i: unknown) =>
  isRecord(i) &&
  isString(i.slot) &&
  isString(i.name) &&
  isString(i.base) &&
  RARITIES.includes(i.rarity as string) &&
  listOf(i.mods, isString) &&
  optional(i.corrupted, isBool) &&
  optional(i.quality, isNumber) &&
  optional(i.itemLevel, isNumber) &&
  optional(i.requirements, isRequirements) &&
  optional(i.fromLevel, isNumber);

const isTree = (t: unknown) =>
  isRecord(t) &&
  isString(t.title) &&
  listOf(t.nodes, isString) &&
  optional(t.weaponSet1, (v) => listOf(v, isString)) &&
  optional(t.weaponSet2, (v) => listOf(v, isString));

const isWebAddress = (v: unknown) => isString(v) && /^https?:\/\//i.test(v as string);

/** Every member the views read has the record's type; anything else is a damaged copy. */
export function hasBuildShape(b: Record<string, unknown>): boolean {
  return (
    listOf(
      b.skillSets,
      (s) => isRecord(s) && isString(s.id) && isString(s.name) && listOf(s.skillGroups, isGroup),
    ) &&
    listOf(
      b.itemSets,
      (s) => isRecord(s) && isString(s.id) && isString(s.name) && listOf(s.items, isItem),
    ) &&
    optional(b.className, isString) &&
    optional(b.ascendClassName, isString) &&
    optional(b.level, isNumber) &&
    optional(b.buildName, isString) &&
    optional(b.source, (v) => v === 'pob' || v === 'ggg') &&
    optional(b.author, isString) &&
    optional(b.sourceUrl, isWebAddress) &&
    optional(b.activeSkillSet, isNumber) &&
    optional(b.activeItemSet, isNumber) &&
    optional(b.notes, isString) &&
    optional(b.passiveTrees, (v) => listOf(v, isTree)) &&
    optional(b.activePassiveTree, isNumber) &&
    optional(b.pobXml, isString)
  );
}

/** Fills what older records leave out so that every view can read the record. */
export function completeBuild(b: Record<string, unknown>): ImportedBuild {
  const build = { ...b } as unknown as ImportedBuild;
  build.className ??= 'Unknown';
  build.ascendClassName ??= '';
  build.level ??= 0;
  build.notes ??= '';
  build.passiveTrees ??= [];
  build.source ??= 'pob';
  if (typeof build.activeSkillSet !== 'number') build.activeSkillSet = 0;
  if (typeof build.activeItemSet !== 'number') build.activeItemSet = 0;
  build.skillSets = build.skillSets.map((set) => ({
    ...set,
    skillGroups: set.skillGroups.map((g): SkillGroup =>
      g.mainType ? g : { ...g, mainType: gemTypeFromName(g.mainSkill) },
    ),
  }));
  return build;
}

export function readSharedBuild(value: Record<string, unknown>): ImportedBuild {
  const build = value.build;
  if (!isRecord(build) || !hasBuildShape(build))
    throw new BuildImportError('shared', 'the shared build is damaged');
  const result = completeBuild(build);
  delete result.fromGuide;
  result.importedAt = importStamp();
  return result;
}

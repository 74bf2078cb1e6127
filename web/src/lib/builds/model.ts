// The imported build record every builds view reads, and its small shared tables.

export type GemType = 'skill' | 'support' | 'spirit';
export type Rarity = 'Normal' | 'Magic' | 'Rare' | 'Unique';

export interface SupportGem {
  name: string;
  type: GemType;
  level?: number;
  quality?: number;
  fromLevel?: number;
}

export interface SkillGroup {
  mainSkill: string;
  mainType: GemType;
  supports: SupportGem[];
  mainLevel?: number;
  mainQuality?: number;
  mainFromLevel?: number;
}

export interface BuildItem {
  slot: string;
  name: string;
  base: string;
  rarity: Rarity;
  mods: string[];
  corrupted: boolean;
  quality?: number;
  itemLevel?: number;
  requirements?: { level?: number; str?: number; dex?: number; int?: number };
  fromLevel?: number;
}

export interface SkillSet {
  id: string;
  name: string;
  skillGroups: SkillGroup[];
}

export interface ItemSet {
  id: string;
  name: string;
  items: BuildItem[];
}

export interface PassiveTree {
  title: string;
  nodes: string[];
  weaponSet1: string[];
  weaponSet2: string[];
}

export interface ImportedBuild {
  className: string;
  ascendClassName: string;
  level: number;
  buildName?: string;
  source: 'pob' | 'ggg';
  author?: string;
  sourceUrl?: string;
  skillSets: SkillSet[];
  itemSets: ItemSet[];
  activeSkillSet: number;
  activeItemSet: number;
  notes: string;
  importedAt: number;
  passiveTrees: PassiveTree[];
  activePassiveTree?: number;
  pobXml?: string;
  fromGuide?: boolean;
}

/** Equipment slots in the order the overview shows them. */
export const SLOT_ORDER = [
  'weapon1',
  'offhand',
  'weapon2',
  'helm',
  'body',
  'gloves',
  'boots',
  'amulet',
  'ring1',
  'ring2',
  'belt',
  'flask1',
  'flask2',
  'flask3',
  'charm1',
  'charm2',
  'charm3',
  'trinket',
] as const;

/** The English slot labels a game build file's item falls back to for its name. */
export const SLOT_LABELS: Record<string, string> = {
  weapon1: 'Main Hand',
  offhand: 'Off Hand',
  weapon2: 'Swap',
  helm: 'Head',
  body: 'Body',
  gloves: 'Gloves',
  boots: 'Boots',
  amulet: 'Amulet',
  ring1: 'Ring L',
  ring2: 'Ring R',
  belt: 'Belt',
  flask1: 'Flask 1',
  flask2: 'Flask 2',
  flask3: 'Flask 3',
  charm1: 'Charm 1',
  charm2: 'Charm 2',
  charm3: 'Charm 3',
  trinket: 'Trinket',
};

export type BuildImportReason = 'incomplete' | 'not-build' | 'pobb' | 'poe1' | 'link' | 'shared';

export class BuildImportError extends Error {
  constructor(
    readonly reason: BuildImportReason,
    message: string = reason,
  ) {
    super(message);
    this.name = 'BuildImportError';
  }
}

let lastStamp = 0;

/** The import time: milliseconds now, but always later than the previous import's. */
export function importStamp(now = Date.now()): number {
  lastStamp = Math.max(now, lastStamp + 1);
  return lastStamp;
}

/** Colour codes of the planner's texts: "^x" and six hex digits, or "^" and one digit. */
export function stripColourCodes(text: string): string {
  return text.replace(/\^x[0-9a-fA-F]{6}|\^[0-9]/g, '');
}

export function isRecord(value: unknown): value is Record<string, unknown> {
  return value !== null && typeof value === 'object' && !Array.isArray(value);
}

/** The build's name line: its own name, else its ascendancy, else its class. */
export function buildTitle(
  build: Pick<ImportedBuild, 'className' | 'ascendClassName'> & {
    buildName?: string;
  },
): string {
  return build.buildName || build.ascendClassName || build.className || '';
}

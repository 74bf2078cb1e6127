// The builder's data: conditions, groups and the settings of each item category.

export interface Condition {
  /** Row index, token id, or a negative number for free text kept by an import. */
  id: number;
  /** "#" marks a number, "##" a rolled range, "|" separates the lines of the modifier. */
  name: string;
  regex: string;
  ranges: [number, number][];
  value: number | null;
  isSelected: boolean;
  /** Waystone conditions keep their affix side. */
  prefix?: boolean;
  /** Numbers of the modifier's text that do not roll. */
  fixed?: number[];
}

export interface Group {
  id: number;
  conditions: Condition[];
}

export type Category = 'vendor' | 'waystone' | 'tablet' | 'relic' | 'item';
export const CATEGORIES: readonly Category[] = ['vendor', 'waystone', 'tablet', 'relic', 'item'];

export interface ResultSettings {
  customText: string;
  excludeKeywords: string;
}

export interface LevelRange {
  min: number | string;
  max: number | string;
}

export interface VendorSettings {
  resultSettings: ResultSettings;
  groups: Group[];
  filters: number[];
  itemLevel: LevelRange;
  characterLevel: LevelRange;
}

export interface WaystoneSettings {
  resultSettings: ResultSettings;
  groups: Group[];
  tier: { min: number; max: number };
  state: { corrupted: boolean; uncorrupted: boolean; delirious: boolean };
  modifier: { round10: boolean; unwantedMods: Condition[] };
  itemQuantity: string;
  itemRarity: string;
  magicMonsters: string;
  rareMonsters: string;
  waystoneDropChance: string;
}

export const TABLET_TYPES = [
  'breach',
  'delirium',
  'irradiated',
  'expedition',
  'ritual',
  'overseer',
] as const;
export type TabletType = (typeof TABLET_TYPES)[number];

export interface TabletSettings {
  resultSettings: ResultSettings;
  groups: Group[];
  rarity: { normal: boolean; magic: boolean };
  type: Record<TabletType, boolean>;
  modifier: { usesRemaining: boolean; numUsesRemaining: number; round10: boolean };
}

export interface RelicSettings {
  resultSettings: ResultSettings;
  groups: Group[];
}

export interface ItemSettings {
  resultSettings: ResultSettings;
  base: { baseType: string; item: string } | null;
  matchAnyMod: boolean;
  /** Modifier key → ticked; the key order is the order of first ticking. */
  selected: Record<string, boolean>;
  /** Modifier key → stat index → typed text. */
  values: Record<string, Record<string, string>>;
}

export interface AllSettings {
  vendor: VendorSettings;
  waystone: WaystoneSettings;
  tablet: TabletSettings;
  relic: RelicSettings;
  item: ItemSettings;
}

const result = (): ResultSettings => ({ customText: '', excludeKeywords: '' });
const groups = (): Group[] => [{ id: 0, conditions: [] }];

export function defaultSettings(): AllSettings {
  return {
    vendor: {
      resultSettings: result(),
      groups: groups(),
      filters: [],
      itemLevel: { min: 0, max: 0 },
      characterLevel: { min: 0, max: 0 },
    },
    waystone: {
      resultSettings: result(),
      groups: groups(),
      tier: { min: 1, max: 16 },
      state: { corrupted: false, uncorrupted: false, delirious: false },
      modifier: { round10: true, unwantedMods: [] },
      itemQuantity: '',
      itemRarity: '',
      magicMonsters: '',
      rareMonsters: '',
      waystoneDropChance: '',
    },
    tablet: {
      resultSettings: result(),
      groups: groups(),
      rarity: { normal: false, magic: false },
      type: {
        breach: false,
        delirium: false,
        irradiated: false,
        expedition: false,
        ritual: false,
        overseer: false,
      },
      modifier: { usesRemaining: false, numUsesRemaining: 10, round10: true },
    },
    relic: { resultSettings: result(), groups: groups() },
    item: { resultSettings: result(), base: null, matchAnyMod: true, selected: {}, values: {} },
  };
}

/** A condition added to a group: a copy without a value, selected. */
export function freshCopy(c: Condition): Condition {
  return { ...c, ranges: c.ranges.map((r) => [r[0], r[1]]), value: null, isSelected: true };
}

export const modifierKey = (baseType: string, category: string, desc: string) =>
  `${baseType}::${category}::${desc}`;

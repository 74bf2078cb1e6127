// The search-string builder's state: one store for the view, the item card's upgrade search
// and the copy hot key. Only the saved searches and the language are kept across runs.
import { hostStoreGet, hostStoreSet, invoke } from '$lib/host';
import { m } from '$lib/paraglide/messages.js';
import {
  ModData,
  relicConditions,
  tokenConditions,
  type BaseList,
  type ItemCategory,
} from './data';
import { generate } from './generate';
import { importString } from './import';
import { conditionValue } from './display';
import { ITALIAN } from './italian';
import {
  CATEGORIES,
  defaultSettings,
  freshCopy,
  type AllSettings,
  type Category,
  type Condition,
  type Group,
} from './model';
import type { Language } from './patterns';
import type { VendorRow } from './tables';

export const LANGUAGE_KEY = 'CW_REGEX_LANGUAGE_V1';
export const FAVORITES_KEY = 'REGEX_FAVORITES_V1';
export const MAX_LENGTH = 250;
export const WARN_LENGTH = 200;

export interface SavedSearch {
  id: number;
  name: string;
  category: Category;
  regex: string;
  regexEn?: string;
  settings?: unknown;
}

export function readLanguage(): Language {
  try {
    const v = localStorage.getItem(LANGUAGE_KEY);
    return v === 'en' || v === 'it' || v === 'both' ? v : 'both';
  } catch {
    return 'both';
  }
}

export function parseFavorites(text: string | null): SavedSearch[] {
  if (!text) return [];
  try {
    const list: unknown = JSON.parse(text);
    if (!Array.isArray(list)) return [];
    return list.filter(
      (f): f is SavedSearch =>
        !!f &&
        typeof f === 'object' &&
        typeof (f as SavedSearch).regex === 'string' &&
        CATEGORIES.includes((f as SavedSearch).category),
    );
  } catch {
    return [];
  }
}

/** The length label and state of the bar: "251/250 (+1)", over from 250, warning from 200. */
export function lengthInfo(text: string): {
  label: string;
  width: number;
  state: 'ok' | 'warn' | 'over';
} {
  const n = [...text].length;
  const label = n >= MAX_LENGTH ? `${n}/${MAX_LENGTH} (+${n - MAX_LENGTH})` : `${n}/${MAX_LENGTH}`;
  const state = n >= MAX_LENGTH ? 'over' : n >= WARN_LENGTH ? 'warn' : 'ok';
  return { label, width: Math.min((n / MAX_LENGTH) * 100, 100), state };
}

type Grouped = Exclude<Category, 'item'>;

const overlay = <T>(base: T, saved: unknown): T => {
  if (!saved || typeof saved !== 'object' || Array.isArray(saved)) return base;
  const out = { ...base } as Record<string, unknown>;
  for (const [k, v] of Object.entries(saved as Record<string, unknown>)) {
    const b = out[k];
    out[k] =
      b &&
      typeof b === 'object' &&
      !Array.isArray(b) &&
      v &&
      typeof v === 'object' &&
      !Array.isArray(v)
        ? overlay(b, v)
        : structuredClone(v);
  }
  return out as T;
};

export class RegexBuilder {
  category = $state<Category>('vendor');
  settings = $state<AllSettings>(defaultSettings());
  active = $state<Record<Category, number>>({
    vendor: 0,
    waystone: 0,
    tablet: 0,
    relic: 0,
    item: 0,
  });
  language = $state<Language>('both');
  /** Forces one language while a string is generated (the English form of a saved search). */
  private forced: Language | null = null;
  waystoneConditions = $state.raw<Condition[]>([]);
  tabletConditions = $state.raw<Condition[]>([]);
  readonly relics = relicConditions();
  items = $state.raw<ItemCategory[] | null>(null);
  bases = $state.raw<BaseList[] | null>(null);
  favorites = $state<SavedSearch[]>([]);
  loaded = $state(false);
  importNote = $state('');
  readonly data: ModData;
  private loading: Promise<void> | null = null;

  result = $derived.by(() => this.generateFor(this.category));

  constructor(data = new ModData()) {
    this.data = data;
    this.language = readLanguage();
  }

  generateFor(category: Category, language: Language = this.language): string {
    return generate(category, this.settings, {
      language: this.forced ?? language,
      italian: ITALIAN,
      items: this.items,
    });
  }

  /** The first mount's loading: waystone and tablet lists and the saved searches, once. */
  load(): Promise<void> {
    if (!this.loading) {
      const locale = this.language === 'it' ? 'it' : 'en';
      this.loading = Promise.all([
        this.data.waystones().then(
          (f) => (this.waystoneConditions = tokenConditions(f, true, locale)),
          () => {},
        ),
        this.data.tablets().then(
          (f) => (this.tabletConditions = tokenConditions(f, false, locale)),
          () => {},
        ),
        hostStoreGet(FAVORITES_KEY).then((t) => (this.favorites = parseFavorites(t))),
      ]).then(() => {
        this.loaded = true;
      });
    }
    return this.loading;
  }

  /** The item lists, fetched on first need and again after a failure. */
  async loadItems(): Promise<void> {
    try {
      const [items, bases] = await Promise.all([this.data.items(), this.data.bases()]);
      this.items = items;
      this.bases = bases;
    } catch (e) {
      console.warn('search-string item data:', e);
    }
  }

  setCategory(category: Category): void {
    this.category = category;
    this.importNote = '';
    if (category === 'item' && !this.items) void this.loadItems();
  }

  setLanguage(language: Language): void {
    this.language = language;
    try {
      localStorage.setItem(LANGUAGE_KEY, language);
    } catch {
      // Kept for this run.
    }
  }

  groups(category: Grouped = this.category as Grouped): Group[] {
    return this.settings[category].groups;
  }

  /** The active group, clamped to the last one. */
  activeIndex(category: Grouped = this.category as Grouped): number {
    return Math.min(this.active[category], this.groups(category).length - 1);
  }

  /** Where a condition sits: its group's index, or -1. */
  groupOf(c: Condition, category: Grouped = this.category as Grouped): number {
    return this.groups(category).findIndex((g) => g.conditions.some((x) => x.id === c.id));
  }

  toggleCondition(c: Condition, category: Grouped = this.category as Grouped): void {
    const groups = this.groups(category);
    const active = (this.active[category] = this.activeIndex(category));
    const at = this.groupOf(c, category);
    if (at === active) {
      groups[at].conditions = groups[at].conditions.filter((x) => x.id !== c.id);
      return;
    }
    if (at >= 0) {
      const moving = groups[at].conditions.find((x) => x.id === c.id)!;
      groups[at].conditions = groups[at].conditions.filter((x) => x.id !== c.id);
      groups[active].conditions.push(moving);
      return;
    }
    groups[active].conditions.push(freshCopy(c));
  }

  /** Sets the typed minimum; false (and no minimum) for a text the modifier's values never take. */
  setValue(c: Condition, text: string, category: Grouped = this.category as Grouped): boolean {
    const value = conditionValue(c, text);
    for (const g of this.groups(category))
      for (const x of g.conditions) if (x.id === c.id) x.value = value ?? null;
    return value !== undefined;
  }

  removeCondition(
    groupIndex: number,
    position: number,
    category: Grouped = this.category as Grouped,
  ): void {
    this.groups(category)[groupIndex]?.conditions.splice(position, 1);
  }

  addGroup(category: Grouped = this.category as Grouped): void {
    const groups = this.groups(category);
    const id = Math.max(-1, ...groups.map((g) => g.id)) + 1;
    groups.push({ id, conditions: [] });
    this.active[category] = groups.length - 1;
  }

  removeGroup(index: number, category: Grouped = this.category as Grouped): void {
    const groups = this.groups(category);
    if (groups.length <= 1) {
      groups[0].conditions = [];
      return;
    }
    groups.splice(index, 1);
    this.active[category] = this.activeIndex(category);
  }

  setActiveGroup(index: number, category: Grouped = this.category as Grouped): void {
    this.active[category] = index;
  }

  toggleFilter(row: VendorRow): void {
    const f = this.settings.vendor.filters;
    const at = f.indexOf(row.index);
    if (at >= 0) f.splice(at, 1);
    else f.push(row.index);
  }

  toggleUnwanted(c: Condition): void {
    const list = this.settings.waystone.modifier.unwantedMods;
    const at = list.findIndex((x) => x.id === c.id);
    if (at >= 0) list.splice(at, 1);
    else list.push(freshCopy(c));
  }

  setUnwantedValue(c: Condition, text: string): boolean {
    const value = conditionValue(c, text);
    for (const x of this.settings.waystone.modifier.unwantedMods)
      if (x.id === c.id) x.value = value ?? null;
    return value !== undefined;
  }

  reset(): void {
    this.settings = defaultSettings();
    this.active = { vendor: 0, waystone: 0, tablet: 0, relic: 0, item: 0 };
    this.importNote = '';
  }

  importText(text: string): void {
    if (!text.trim()) return;
    const category = this.category;
    const { settings, result } = importString(category, text.trim(), {
      waystone: this.waystoneConditions,
      tablet: this.tabletConditions,
      relic: [...this.relics.prefixes, ...this.relics.suffixes],
      italian: ITALIAN,
    });
    (this.settings as unknown as Record<string, unknown>)[category] = settings;
    this.active[category] = 0;
    this.importNote =
      result.count === 0
        ? m.regex_import_none()
        : result.leftover
          ? m.regex_import_matched_rest({ count: result.count })
          : m.regex_import_matched({ count: result.count });
  }

  async save(name: string): Promise<void> {
    const regex = this.result.trim();
    if (!regex) return;
    this.forced = 'en';
    const regexEn = this.generateFor(this.category).trim();
    this.forced = null;
    this.favorites.push({
      id: Date.now(),
      name: name.trim() || m.regex_fav_untitled(),
      category: this.category,
      regex,
      regexEn,
      settings: $state.snapshot(this.settings[this.category]),
    });
    await this.writeFavorites();
  }

  async remove(id: number): Promise<void> {
    this.favorites = this.favorites.filter((f) => f.id !== id);
    await this.writeFavorites();
  }

  async loadSaved(f: SavedSearch): Promise<void> {
    this.setCategory(f.category);
    if (f.category === 'item') await this.loadItems();
    this.active[f.category] = 0;
    if (f.settings) {
      const base = defaultSettings()[f.category];
      (this.settings as unknown as Record<string, unknown>)[f.category] = overlay(
        base,
        $state.snapshot(f.settings),
      );
      this.importNote = '';
    } else {
      (this.settings as unknown as Record<string, unknown>)[f.category] =
        defaultSettings()[f.category];
      this.importText(f.regexEn ?? f.regex);
    }
  }

  /** Vendor rows as a new search, one group per row (the item card's upgrade search). */
  loadVendorRows(rows: VendorRow[], note: string): { count: number; regex: string } {
    if (!rows.length) return { count: 0, regex: '' };
    this.category = 'vendor';
    const vendor = defaultSettings().vendor;
    vendor.groups = rows.map((row, i) => ({
      id: i,
      conditions: [
        {
          id: row.index,
          name: row.label,
          regex: row.en,
          ranges: [],
          value: null,
          isSelected: true,
        },
      ],
    }));
    this.settings.vendor = vendor;
    this.active.vendor = 0;
    this.importNote = note;
    return { count: rows.length, regex: this.generateFor('vendor') };
  }

  private async writeFavorites(): Promise<void> {
    await hostStoreSet(FAVORITES_KEY, JSON.stringify($state.snapshot(this.favorites)));
  }
}

export const regexBuilder = new RegexBuilder();

/** Puts text on the system clipboard through the host, else through the web view. */
export async function writeClipboard(text: string): Promise<void> {
  try {
    await invoke('copy_text', { text });
  } catch {
    await navigator.clipboard.writeText(text);
  }
}

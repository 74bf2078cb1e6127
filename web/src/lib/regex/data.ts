// The generated modifier files the builder reads, the Italian fragment table built into the
// front end, and the loaders. The files follow the game's data; only their shape is ours.
import type { Condition } from './model';
import { RELIC_ROWS } from './tables';

export interface Token {
  id: number;
  regex: string;
  rawText: string;
  generalizedText: string;
  options: { prefix: boolean; tags: string[]; name?: string };
}

export interface TokenFile {
  tokens: Token[];
  optimizationTable: unknown;
}

export interface ItemStat {
  id: string;
  min: number;
  max: number;
  numberIndex?: number;
  hasRange?: boolean;
}

export interface ItemModifier {
  desc: string;
  regex: string;
  before: number[];
  on: number[];
  after: number[];
  disabled?: boolean;
  start?: number;
  end?: number;
  affixtype?: string;
  stats: ItemStat[];
  affixes: { name: string; desc: string }[];
}

export interface ItemCategory {
  basetype: string;
  categoryRegex: { category: string; warnings: string[]; modifiers: ItemModifier[] }[];
}

export interface BaseList {
  name: string;
  items: string[];
}

/** An Italian fragment: where a typed number goes ("a" after, "b" before) and, when the two
 *  languages are searched together, a different English fragment. */
export interface ItalianEntry {
  re: string;
  num?: 'a' | 'b';
  en?: { re: string; num?: 'a' | 'b' };
}

export interface ItalianItemEntry {
  re: string;
  /** One letter per stat index: "b" the number goes before, "a" after, "x" not used. */
  side: string;
  en?: { re: string; side: string };
}

export interface ItalianTable {
  waystone: Record<string, ItalianEntry>;
  tablet: Record<string, ItalianEntry>;
  relic: Record<string, ItalianEntry>;
  item: Record<string, Record<string, ItalianItemEntry>>;
}

/** Turns a modifier text into a condition: rolled ranges become "##", fixed numbers "#". */
export function tokenToCondition(token: Token, keepPrefix: boolean): Condition {
  const ranges: [number, number][] = [];
  const fixed: number[] = [];
  const lines = token.rawText.split('\n').map((line) => {
    let out = line.replace(/\(([+-]?\d+)-([+-]?\d+)\)/g, (_, a: string, b: string) => {
      ranges.push([Number(a), Number(b)]);
      return '##';
    });
    // A fixed number loses the "+" before it: "+5 to" becomes "# to".
    out = out.replace(/(?<![\p{L}\d+])\+?(\d+)(?![\p{L}\d])/gu, (_, n: string) => {
      fixed.push(Number(n));
      return '#';
    });
    return out.replace(/\[([^\]]*)\]/g, '$1');
  });
  const condition: Condition = {
    id: token.id,
    name: lines.join('|'),
    regex: token.regex,
    ranges,
    value: null,
    isSelected: true,
  };
  if (fixed.length) condition.fixed = fixed;
  if (keepPrefix) condition.prefix = token.options.prefix;
  return condition;
}

export function tokenConditions(file: TokenFile, keepPrefix: boolean, locale: string): Condition[] {
  const list = (Array.isArray(file?.tokens) ? file.tokens : [])
    .filter((t) => t && typeof t.rawText === 'string' && typeof t.regex === 'string')
    .map((t) => tokenToCondition(t, keepPrefix));
  return list.sort((a, b) => a.name.localeCompare(b.name, locale));
}

export function relicConditions(): { prefixes: Condition[]; suffixes: Condition[] } {
  const make = (i: number): Condition => {
    const row = RELIC_ROWS[i];
    return {
      id: row.index,
      name: row.name,
      regex: row.regex,
      ranges: row.range ? [[row.range[0], row.range[1]]] : [],
      value: null,
      isSelected: true,
    };
  };
  const all = RELIC_ROWS.map((r) => make(r.index));
  return {
    prefixes: all.filter((c) => RELIC_ROWS[c.id].side === 'prefix'),
    suffixes: all.filter((c) => RELIC_ROWS[c.id].side === 'suffix'),
  };
}

export type Fetcher = (url: string) => Promise<Response>;

async function fetchJson<T>(fetcher: Fetcher, url: string): Promise<T> {
  const res = await fetcher(url);
  if (!res.ok) throw new Error(`${res.status} ${res.statusText} for ${url}`);
  return (await res.json()) as T;
}

export const WAYSTONE_URL = '/generated/Generated.Waystone.min.json';
export const TABLET_URL = '/generated/Generated.Tablet.min.json';
export const ITEM_URL = '/generated/Generated.Item.min.json';
export const BASES_URL = '/generated/Generated.Basetypes.Item.min.json';

/**
 * The waystone and tablet files are fetched once per run, failed or not; the item files are
 * fetched again after a failure, so a passing fault does not leave the item list empty.
 */
export class ModData {
  private once = new Map<string, Promise<unknown>>();
  private retry = new Map<string, Promise<unknown>>();

  constructor(private fetcher: Fetcher = (url) => fetch(url)) {}

  private fetchOnce<T>(url: string): Promise<T> {
    let p = this.once.get(url);
    if (!p) {
      p = fetchJson<T>(this.fetcher, url);
      this.once.set(url, p);
    }
    return p as Promise<T>;
  }

  private fetchWithRetry<T>(url: string): Promise<T> {
    let p = this.retry.get(url);
    if (!p) {
      p = fetchJson<T>(this.fetcher, url).catch((e: unknown) => {
        this.retry.delete(url);
        throw e;
      });
      this.retry.set(url, p);
    }
    return p as Promise<T>;
  }

  waystones(): Promise<TokenFile> {
    return this.fetchOnce<TokenFile>(WAYSTONE_URL);
  }
  tablets(): Promise<TokenFile> {
    return this.fetchOnce<TokenFile>(TABLET_URL);
  }
  items(): Promise<ItemCategory[]> {
    return this.fetchWithRetry<ItemCategory[]>(ITEM_URL);
  }
  bases(): Promise<BaseList[]> {
    return this.fetchWithRetry<BaseList[]>(BASES_URL);
  }
}

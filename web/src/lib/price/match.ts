// Item lines matched to trade stats, the minimum each match searches for, and the trade query
// built from the ticked matches.
import { normaliseStat, type ItemMod, type ParsedItem } from './item';

export interface TradeStat {
  id: string;
  text: string;
  type: string;
}

export interface StatMatch {
  mod: ItemMod;
  id: string;
  ids: string[];
  tradeText: string;
  min: number | null;
}

export interface MatchResult {
  matches: StatMatch[];
  /** Mod lines that found no trade stat (or only one an earlier line already took). */
  unmatched: number;
}

/** Trade stats by normal form, pseudo stats left out; build once per data load. */
export type StatIndex = Map<string, TradeStat[]>;

export function indexStats(stats: TradeStat[]): StatIndex {
  const index: StatIndex = new Map();
  for (const stat of stats) {
    if (stat.type === 'pseudo') continue;
    const key = normaliseStat(stat.text);
    const list = index.get(key);
    if (list) list.push(stat);
    else index.set(key, [stat]);
  }
  return index;
}

const LOCAL_VALUES =
  /^(armour|evasion rating|energy shield|physical damage|armatura|evasione|scudo energetico|danni fisici)[ \t]*:/im;

export function hasLocalValues(item: ParsedItem): boolean {
  return LOCAL_VALUES.test(item.raw);
}

/** 90 % of the line's value, rounded down (to one decimal for a value that is not whole). */
export function minimumFor(mod: ItemMod, statText: string): number | null {
  if (/\b(reduced|less)\b/i.test(statText)) return null;
  const ref =
    statText.toLowerCase().includes('# to #') && mod.values.length >= 2
      ? (mod.values[0] + mod.values[1]) / 2
      : mod.value;
  if (ref === null || !(ref > 0)) return null;
  return Number.isInteger(ref) ? Math.floor((ref * 9) / 10) : Math.floor(ref * 9) / 10;
}

function candidates(mod: ItemMod, index: StatIndex, italian: Record<string, string[]>): string[] {
  const key = normaliseStat(mod.text);
  if (index.has(key)) return [key];
  const english = Object.hasOwn(italian, key) ? italian[key] : undefined;
  return Array.isArray(english) ? english.filter((k) => typeof k === 'string') : [];
}

export function matchMods(
  item: ParsedItem,
  index: StatIndex,
  italian: Record<string, string[]>,
): MatchResult {
  if (item.rarity === 'Unique' || item.unidentified) return { matches: [], unmatched: 0 };
  const local = hasLocalValues(item);
  const matches: StatMatch[] = [];
  const used = new Set<string>();
  let unmatched = 0;
  for (const mod of item.mods) {
    const wanted = mod.kind === 'rune' ? 'augment' : mod.kind;
    let found: TradeStat[] = [];
    for (const key of candidates(mod, index, italian)) {
      const stats = index.get(key) ?? [];
      let typed = stats.filter((s) => s.type === wanted);
      if (typed.length === 0) typed = stats.filter((s) => s.type === 'explicit');
      const preferred = typed.filter((s) => /\(local\)/i.test(s.text) === local);
      found = preferred.length > 0 ? preferred : typed;
      if (found.length > 0) break;
    }
    if (found.length === 0 || used.has(found[0].id)) {
      unmatched++;
      continue;
    }
    used.add(found[0].id);
    matches.push({
      mod,
      id: found[0].id,
      ids: [...new Set(found.map((s) => s.id))],
      tradeText: found[0].text,
      min: minimumFor(mod, found[0].text),
    });
  }
  return { matches, unmatched };
}

/** The matches ticked at first: the first four explicit ones. */
export function initialTicks(matches: StatMatch[]): boolean[] {
  let explicit = 0;
  return matches.map((match) => match.mod.kind === 'explicit' && explicit++ < 4);
}

export function chooseBase(item: ParsedItem, bases: Set<string>): string {
  if (bases.has(item.base)) return item.base;
  let best = '';
  for (const b of bases) if (b.length > best.length && item.base.includes(b)) best = b;
  return best || item.base;
}

type StatFilter = { id: string; value?: { min: number } };
type StatGroup =
  | { type: 'and'; filters: StatFilter[] }
  | { type: 'count'; value: { min: number }; filters: StatFilter[] };

export function buildQuery(item: ParsedItem, base: string, ticked: StatMatch[]) {
  const query: Record<string, unknown> = { status: { option: 'available' }, stats: [] };
  if (item.rarity === 'Unique' && !item.unidentified) {
    query.name = item.name;
    query.type = base;
  } else {
    query.type = base;
    const rarity =
      item.rarity === 'Unique'
        ? 'unique'
        : ['Normal', 'Magic', 'Rare'].includes(item.rarity)
          ? 'nonunique'
          : null;
    if (rarity) query.filters = { type_filters: { filters: { rarity: { option: rarity } } } };
  }
  if (ticked.length > 0) {
    const filter = (id: string, match: StatMatch): StatFilter =>
      match.min === null ? { id } : { id, value: { min: match.min } };
    const groups: StatGroup[] = [
      {
        type: 'and',
        filters: ticked
          .filter((match) => match.ids.length === 1)
          .map((match) => filter(match.id, match)),
      },
    ];
    for (const match of ticked.filter((x) => x.ids.length > 1))
      groups.push({
        type: 'count',
        value: { min: 1 },
        filters: match.ids.map((id) => filter(id, match)),
      });
    query.stats = groups;
  }
  return { query, sort: { price: 'asc' } };
}

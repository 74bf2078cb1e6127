// Item lines matched to trade stats, the minimum each match searches for, and the trade query
// built from the ticked matches.
import { normaliseStat, type ItemMod, type ParsedItem } from './item';

export interface TradeStat {
  id: string;
  text: string;
  type: string;
}

export interface StatMatch {
  /** The item line; for a "reduced" line matched to an "increased" stat, its values negated. */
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
const WEAPON_VALUES = /^(physical damage|danni fisici)[ \t]*:/im;
const ARMOUR_VALUES =
  /^(armour|evasion rating|energy shield|armatura|evasione|scudo energetico)[ \t]*:/im;

export function hasLocalValues(item: ParsedItem): boolean {
  return LOCAL_VALUES.test(item.raw);
}

/**
 * Whether a "(Local)" stat is the item's own: accuracy and attack speed are local only on
 * weapons, armour, evasion and energy shield only on armour; other stats wherever the item
 * shows local values.
 */
function localFits(statText: string, item: ParsedItem, local: boolean): boolean {
  if (/accuracy|attack speed/i.test(statText)) return WEAPON_VALUES.test(item.raw);
  if (/armour|evasion|energy shield/i.test(statText)) return ARMOUR_VALUES.test(item.raw);
  return local;
}

const isRelic = (item: ParsedItem) => /^relics?$/i.test(item.itemClass);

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

// Trade texts and item lines disagree on plurals ("Has # Charm Slot" for "Has 2 Charm
// Slots"): as a last resort both are compared with every word's final "s" dropped.
const singular = (key: string) => key.replace(/s\b/g, '');
const looseIndexes = new WeakMap<StatIndex, StatIndex>();

function looseIndex(index: StatIndex): StatIndex {
  let loose = looseIndexes.get(index);
  if (!loose) {
    loose = new Map();
    for (const [key, stats] of index) {
      const k = singular(key);
      loose.set(k, [...(loose.get(k) ?? []), ...stats]);
    }
    looseIndexes.set(index, loose);
  }
  return loose;
}

interface Candidate {
  stats: TradeStat[];
  /** A "reduced" line read as the "increased" stat: its values count negated. */
  negated: boolean;
}

function candidates(
  mod: ItemMod,
  index: StatIndex,
  italian: Record<string, string[]>,
): Candidate[] {
  const key = normaliseStat(mod.text);
  if (index.has(key)) return [{ stats: index.get(key)!, negated: false }];
  const english = Object.hasOwn(italian, key) ? italian[key] : undefined;
  const listed = Array.isArray(english) ? english.filter((k) => typeof k === 'string') : [];
  if (listed.length > 0) return listed.map((k) => ({ stats: index.get(k) ?? [], negated: false }));
  const loose = looseIndex(index);
  const out: Candidate[] = [];
  const plural = loose.get(singular(key));
  if (plural) out.push({ stats: plural, negated: false });
  // The trade lists a stat that lowers something as its "increased" form.
  if (/\breduced\b/.test(key)) {
    const increased = key.replace(/\breduced\b/g, 'increased');
    const stats = index.get(increased) ?? loose.get(singular(increased));
    if (stats) out.push({ stats, negated: true });
  }
  return out;
}

function negate(mod: ItemMod): ItemMod {
  const values = mod.values.map((v) => -v);
  return { ...mod, values, value: values[0] ?? null };
}

/** An earlier line's mod with this line's numbers added, for a stat two mods both give. */
function added(earlier: ItemMod, mod: ItemMod): ItemMod {
  const values = earlier.values.map((v, i) => v + (mod.values[i] ?? 0));
  return { ...earlier, values, value: values[0] ?? null };
}

export function matchMods(
  item: ParsedItem,
  index: StatIndex,
  italian: Record<string, string[]>,
): MatchResult {
  if (item.rarity === 'Unique' || item.unidentified) return { matches: [], unmatched: 0 };
  const local = hasLocalValues(item);
  const relic = isRelic(item);
  const matches: StatMatch[] = [];
  const used = new Map<string, number>();
  let unmatched = 0;
  for (const line of item.mods) {
    // A relic's own modifiers are the trade's sanctum stats.
    const wanted =
      line.kind === 'rune' ? 'augment' : relic && line.kind === 'explicit' ? 'sanctum' : line.kind;
    let found: TradeStat[] = [];
    let negated = false;
    for (const candidate of candidates(line, index, italian)) {
      let typed = candidate.stats.filter((s) => s.type === wanted);
      if (typed.length === 0) typed = candidate.stats.filter((s) => s.type === 'explicit');
      const preferred = typed.filter(
        (s) => /\(local\)/i.test(s.text) === localFits(s.text, item, local),
      );
      found = preferred.length > 0 ? preferred : typed;
      negated = candidate.negated;
      if (found.length > 0) break;
    }
    if (found.length === 0) {
      unmatched++;
      continue;
    }
    const mod = negated ? negate(line) : line;
    const earlier = used.get(found[0].id);
    if (earlier !== undefined) {
      // A second line of a stat the item already has (a hybrid mod's share): the two add up.
      const match = matches[earlier];
      const sum = added(match.mod, mod);
      const min = match.min === null ? null : minimumFor(sum, match.tradeText);
      matches[earlier] = { ...match, mod: sum, min };
      continue;
    }
    used.set(found[0].id, matches.length);
    matches.push({
      mod,
      id: found[0].id,
      ids: [...new Set(found.map((s) => s.id))],
      tradeText: found[0].text,
      // The "increased" stat of a "reduced" line gets no minimum, as a "reduced" stat would not.
      min: negated ? null : minimumFor(mod, found[0].text),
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

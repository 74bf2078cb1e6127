// A pasted search string → builder settings: what is recognised turns back into options, the
// rest is kept as custom text.
import type { ItalianTable } from './data';
import type { AllSettings, Category, Condition, Group, TabletType } from './model';
import { TABLET_TYPES, defaultSettings, freshCopy } from './model';
import { atLeast, atLeastBounded } from './patterns';
import { usesTerm } from './generate';
import { FILTER_SECTIONS, VENDOR_ROWS } from './tables';

export interface Term {
  text: string;
  exclude: boolean;
}

export interface ParsedString {
  terms: Term[];
  /** Words outside the quoted terms, as they stand. */
  loose: string[];
}

/**
 * Splits a string into its quoted terms and the words between them. A term excludes when it
 * starts with "!" inside its quotes, or when "!" stands right before its opening quote (the
 * form the builder writes).
 */
export function parseTerms(input: string): ParsedString {
  const terms: Term[] = [];
  let outside = '';
  let i = 0;
  while (i < input.length) {
    const open = input.indexOf('"', i);
    if (open < 0) {
      outside += input.slice(i);
      break;
    }
    const close = input.indexOf('"', open + 1);
    if (close < 0) {
      outside += input.slice(i);
      break;
    }
    let before = input.slice(i, open);
    let exclude = false;
    // "!" right before the opening quote, itself at the start or after a blank.
    if (before.endsWith('!') && (open < 2 || /\s/.test(input[open - 2]))) {
      exclude = true;
      before = before.slice(0, -1);
    }
    outside += `${before} `;
    let text = input.slice(open + 1, close);
    if (text.startsWith('!')) {
      exclude = true;
      text = text.slice(1);
    }
    terms.push({ text, exclude });
    i = close + 1;
  }
  return { terms, loose: outside.split(/\s+/).filter((w) => w.length > 0) };
}

/** Splits at "|" characters that are not inside parentheses. */
export function alternatives(term: string): string[] {
  const out: string[] = [];
  let depth = 0;
  let start = 0;
  for (let i = 0; i < term.length; i++) {
    const ch = term[i];
    if (ch === '\\') {
      i++;
      continue;
    }
    if (ch === '(') depth++;
    else if (ch === ')') depth = Math.max(0, depth - 1);
    else if (ch === '|' && depth === 0) {
      out.push(term.slice(start, i));
      start = i + 1;
    }
  }
  out.push(term.slice(start));
  return out;
}

export interface ImportResult {
  count: number;
  leftover: string;
}

interface Sources {
  waystone: Condition[];
  tablet: Condition[];
  relic: Condition[];
  italian: ItalianTable;
}

// The minimum a number pattern stands for: the smallest value whose pattern it is, rounded or
// not. Regenerating from that value gives the same pattern back.
const patternValues = new Map<string, Map<string, number>>();
function reverse(kind: 'bounded' | 'plain'): Map<string, number> {
  let map = patternValues.get(kind);
  if (!map) {
    map = new Map();
    for (const round of [false, true]) {
      for (let v = 1; v <= 999; v++) {
        const p = kind === 'bounded' ? atLeastBounded(String(v), round) : atLeast(String(v), round);
        if (p && !map.has(p)) map.set(p, v);
      }
    }
    // Minimums in tenths (a relic's dodge roll distance) have patterns of their own.
    if (kind === 'bounded')
      for (let tenths = 1; tenths < 100; tenths++) {
        if (tenths % 10 === 0) continue;
        const p = atLeastBounded((tenths / 10).toFixed(1), false);
        if (p && !map.has(p)) map.set(p, tenths / 10);
      }
    patternValues.set(kind, map);
  }
  return map;
}
// Set while one import runs when a minimum's pattern is one only an unrounded minimum gives:
// the string was written with rounding off.
let unrounded = false;

function readValue(pattern: string, kind: 'bounded' | 'plain'): number | null {
  const value = reverse(kind).get(pattern) ?? null;
  if (value !== null) {
    const rounded =
      kind === 'bounded' ? atLeastBounded(String(value), true) : atLeast(String(value), true);
    if (rounded !== pattern) unrounded = true;
  }
  return value;
}
const valueOfPattern = (pattern: string) => readValue(pattern, 'bounded');
const valueOfPlainPattern = (pattern: string) => readValue(pattern, 'plain');

type Form = { re: string; num?: 'a' | 'b' };
type FormTable = Record<string, { re: string; num?: 'a' | 'b'; en?: Form }>;

/**
 * Whether an alternative is a fragment in one form (the typed minimum before or after it): its
 * minimum (null for none), or undefined when it is not that form.
 */
function formValue(alt: string, form: Form): number | null | undefined {
  if (alt === form.re) return null;
  const around = `.*${form.re}`;
  if (form.num === 'b' && alt.endsWith(around) && alt.length > around.length)
    return valueOfPattern(alt.slice(0, alt.length - around.length)) ?? undefined;
  const after = `${form.re}.*`;
  if (form.num === 'a' && alt.startsWith(after) && alt.length > after.length)
    return valueOfPattern(alt.slice(after.length)) ?? undefined;
  return undefined;
}

/** The alternative as one of a condition's forms: English, English alternate or Italian. */
function conditionForm(
  alt: string,
  c: Condition,
  table: FormTable | undefined,
  translationsOnly = false,
): number | null | undefined {
  const entry = table?.[String(c.id)];
  const forms: Form[] = [];
  if (!translationsOnly && c.regex) forms.push({ re: c.regex, num: 'b' });
  if (entry?.en) forms.push(entry.en);
  if (entry) forms.push(entry);
  for (const form of forms) {
    const value = formValue(alt, form);
    if (value !== undefined) return value;
  }
  return undefined;
}

class Recogniser {
  private nextFree = -1;
  count = 0;

  freeText(text: string): Condition {
    return {
      id: this.nextFree--,
      name: text,
      regex: text,
      ranges: [],
      value: null,
      isSelected: true,
    };
  }

  /** Recognises each alternative against the conditions; answers the group and how many were
   *  recognised. Unrecognised alternatives become free-text conditions of the group. */
  group(
    id: number,
    alts: string[],
    conditions: Condition[],
    italian?: FormTable,
  ): { group: Group; recognised: Condition[] } {
    const group: Group = { id, conditions: [] };
    const recognised: Condition[] = [];
    for (const alt of alts) {
      // The other language's form of an option this term already names is that same option.
      if (recognised.some((g) => conditionForm(alt, g, italian, true) !== undefined)) continue;
      // A whole form of an option (its English, English alternate or Italian fragment, with or
      // without a minimum) names it; otherwise the option whose English fragment the
      // alternative holds, the longest such.
      let best: Condition | undefined;
      let value: number | null | undefined;
      for (const c of conditions) {
        value = conditionForm(alt, c, italian);
        if (value !== undefined) {
          best = c;
          break;
        }
      }
      if (!best) {
        value = null;
        for (const c of conditions) {
          if (c.regex && alt.includes(c.regex) && (!best || c.regex.length > best.regex.length))
            best = c;
        }
      }
      if (best && !group.conditions.some((g) => g.id === best.id)) {
        const copy = freshCopy(best);
        copy.value = value ?? null;
        group.conditions.push(copy);
        recognised.push(copy);
        continue;
      }
      group.conditions.push(this.freeText(alt));
    }
    this.count += recognised.length;
    return { group, recognised };
  }
}

const quoted = (t: Term) => `${t.exclude ? '!' : ''}"${t.text}"`;

/** Vendor fragments an alternative stands for, or null when it is not recognised. */
export function vendorFragments(x: string): string[] | null {
  if (VENDOR_ROWS.some((r) => r.en === x)) return [x];
  const alias: Record<string, string> = {
    'fi.+res': 're res',
    'co.+res': 'ld res',
    'li.+res': 'ng res',
    'ch.+res': 'os res',
    spiri: 'to spi',
    '\\d.+life': '\\d.+m life',
    'o sp': 'to spi',
    'ph.*da': '(\\d|d|al) ph',
    'ell.*ge$': 'ell da',
    '\\d.+mana': 'm mana',
    '\\d cfl.+da': '\\d (co|fi|li).+da',
  };
  if (alias[x]) return [alias[x]];
  if (x === 'resi') return ['re res', 'ld res', 'ng res', 'os res'];
  let m = /^y: \(([rmn](?:\|[rmn])*)\)$/.exec(x);
  if (m) return m[1].split('|').map((l) => `y: ${l}`);
  m = /^\(([a-z]{2}(?:\|[a-z]{2})*)\)(?: |\.\+)res$/.exec(x);
  if (m) {
    const codes: Record<string, string> = {
      fi: 're res',
      re: 're res',
      co: 'ld res',
      ld: 'ld res',
      li: 'ng res',
      ng: 'ng res',
      ch: 'os res',
      os: 'os res',
    };
    const out: string[] = [];
    for (const code of m[1].split('|')) {
      if (!codes[code]) return null;
      out.push(codes[code]);
    }
    return out;
  }
  if (x.endsWith('% i.+mov')) {
    let head = x.slice(0, -'% i.+mov'.length);
    if (head.startsWith('(') && head.endsWith(')')) head = head.slice(1, -1);
    if (head === '\\d+')
      return ['30% i.+mov', '25% i.+mov', '20% i.+mov', '15% i.+mov', '10% i.+mov'];
    const out: string[] = [];
    for (const piece of head.split('|')) {
      const list = /^\[(\d+)\]([05])$/.exec(piece);
      if (list) for (const d of list[1]) out.push(`${d}${list[2]}% i.+mov`);
      else if (/^\d[05]$/.test(piece)) out.push(`${piece}% i.+mov`);
      else return null;
    }
    return out;
  }
  m = /^s: \(([a-z]{2,4}(?:\|[a-z]{2,4})*)\)$/.exec(x);
  if (m) return m[1].split('|').map((code) => `s: ${code}`);
  m = /^\\d (.+)\.\+da$/.exec(x);
  if (m) {
    if (m[1] === 'cfl') return ['\\d (co|fi|li).+da'];
    return m[1]
      .replace(/[()]/g, '')
      .split('|')
      .map((piece) => `\\d ${piece}.+da`);
  }
  m = /^o \(all a((?:\|[a-z]+)*)\)$/.exec(x);
  if (m) {
    const pieces = m[1].split('|').filter(Boolean);
    return pieces.map((p) => `o (all a|${p === 'd' ? 'dex' : p})`);
  }
  return null;
}

function importVendor(s: AllSettings, parsed: ParsedString, r: Recogniser, leftover: string[]) {
  const groups: Group[] = [];
  for (const term of parsed.terms) {
    if (term.exclude) {
      leftover.push(quoted(term));
      continue;
    }
    const conditions: Condition[] = [];
    // Rows this term names: the Italian fragment of one of them is that same row.
    const named = new Set<number>();
    for (const alt of alternatives(term.text)) {
      const italianOf = VENDOR_ROWS.filter((v) => v.it === alt);
      if (italianOf.some((v) => named.has(v.index))) continue;
      const frags = vendorFragments(alt) ?? (italianOf.length ? [italianOf[0].en] : null);
      if (!frags) {
        conditions.push(r.freeText(alt));
        continue;
      }
      for (const f of frags) {
        const row = VENDOR_ROWS.find((v) => v.en === f);
        if (row) named.add(row.index);
        if (!row) {
          conditions.push(r.freeText(f));
        } else if (FILTER_SECTIONS.includes(row.section)) {
          if (!s.vendor.filters.includes(row.index)) s.vendor.filters.push(row.index);
          r.count++;
        } else if (!conditions.some((c) => c.id === row.index)) {
          conditions.push({
            id: row.index,
            name: row.label,
            regex: row.en,
            ranges: [],
            value: null,
            isSelected: true,
          });
          r.count++;
        }
      }
    }
    if (conditions.length) groups.push({ id: groups.length, conditions });
  }
  if (groups.length) s.vendor.groups = groups;
  s.vendor.filters.sort((a, b) => a - b);
}

function importGroups(
  category: 'waystone' | 'tablet' | 'relic',
  s: AllSettings,
  terms: Term[],
  src: Sources,
  r: Recogniser,
  leftover: string[],
) {
  const groups: Group[] = [];
  for (const term of terms) {
    const { group, recognised } = r.group(
      groups.length,
      alternatives(term.text),
      src[category],
      src.italian[category],
    );
    if (recognised.length > 0) groups.push(group);
    else leftover.push(quoted(term));
  }
  if (groups.length) s[category].groups = groups;
}

/** A tier term the builder writes ("r [5-9]\\)|1[012]\\)"): sets the tier range when the tiers
 *  it names are one unbroken run. */
function readTier(text: string, w: AllSettings['waystone']): boolean {
  const tiers: number[] = [];
  for (const alt of alternatives(text)) {
    let m = /^r (\d|\[(\d)(\d)\]|\[(\d)-(\d)\])\\\)$/.exec(alt);
    if (m) {
      if (m[2]) tiers.push(Number(m[2]), Number(m[3]));
      else if (m[4]) for (let t = Number(m[4]); t <= Number(m[5]); t++) tiers.push(t);
      else tiers.push(Number(m[1]));
      continue;
    }
    m = /^(1\d|1\[(\d+)\])\\\)$/.exec(alt);
    if (m) {
      if (m[2]) for (const d of m[2]) tiers.push(10 + Number(d));
      else tiers.push(Number(m[1]));
      continue;
    }
    return false;
  }
  tiers.sort((a, b) => a - b);
  if (!tiers.length || tiers.some((t, i) => i > 0 && t !== tiers[i - 1] + 1)) return false;
  w.tier = { min: tiers[0], max: tiers[tiers.length - 1] };
  return true;
}

const BONUS_PREFIXES: [string, string, keyof AllSettings['waystone']][] = [
  ['m q.*', 'di oggetti:.*', 'itemQuantity'],
  ['m rar.*', 'degli oggetti:.*', 'itemRarity'],
  ['p c.*', 'e guida:.*', 'waystoneDropChance'],
  ['c m.*', 'magici:.*', 'magicMonsters'],
  ['e mo.*', 'i rari:.*', 'rareMonsters'],
];

/** A bonus term ("m q.*([2-9].|\\d..)%", in either language or both): sets that minimum. */
function readBonus(text: string, w: AllSettings['waystone']): boolean {
  const first = alternatives(text)[0] ?? '';
  for (const [en, it, key] of BONUS_PREFIXES) {
    const prefix = first.startsWith(en) ? en : first.startsWith(it) ? it : '';
    if (!prefix || !first.endsWith('%')) continue;
    const value = valueOfPlainPattern(first.slice(prefix.length, -1));
    if (value === null) return false;
    (w as unknown as Record<string, string>)[key] = String(value);
    return true;
  }
  return false;
}

// A tablet's rarity in either language's words.
const TABLET_RARITY: Record<string, 'normal' | 'magic'> = {
  'y: n': 'normal',
  ': normale': 'normal',
  'y: m': 'magic',
  ': magico': 'magic',
};

function readTabletRarity(text: string): { normal: boolean; magic: boolean } | null {
  const bare = text.startsWith('(') && text.endsWith(')') ? text.slice(1, -1) : text;
  const alts = alternatives(bare);
  // The builder's own "y: (n|m)", and one rarity in one or both languages.
  const grouped = /^y: \(?([nm](?:\|[nm])*)\)?$/.exec(text);
  const words = grouped ? grouped[1].split('|').map((l) => `y: ${l}`) : alts;
  if (!words.every((w) => TABLET_RARITY[w])) return null;
  return {
    normal: words.some((w) => TABLET_RARITY[w] === 'normal'),
    magic: words.some((w) => TABLET_RARITY[w] === 'magic'),
  };
}

/** A uses term: the number of uses it asks for at least (null when it is not one the builder
 *  writes), or undefined when the term is no uses term. */
function readUses(text: string): number | null | undefined {
  const m = /^(.*) (us|u\[st\])$/.exec(text);
  if (!m) return undefined;
  for (let n = 1; n <= 18; n++) if (usesTerm(n, 'en') === `"${m[1]} us"`) return n;
  return m[2] === 'us' ? null : undefined;
}

const TABLET_FRAGMENTS: Record<string, TabletType> = {
  eac: 'breach',
  liri: 'delirium',
  rra: 'irradiated',
  xped: 'expedition',
  tual: 'ritual',
  eer: 'overseer',
};

export function importString(
  category: Category,
  input: string,
  src: Sources,
): { settings: AllSettings[Category]; result: ImportResult } {
  const all = defaultSettings();
  unrounded = false;
  const parsed = parseTerms(input);
  const r = new Recogniser();
  const leftover: string[] = [];
  const loose: string[] = [];
  const excluded: string[] = [];
  for (const word of parsed.loose) {
    if (category === 'waystone' && (word === 'delir' || word === 'corr' || word === '!corr'))
      continue;
    if (word.startsWith('!')) excluded.push(word.slice(1));
    else loose.push(word);
  }
  all[category].resultSettings.excludeKeywords = excluded.join(' ');

  if (category === 'item') {
    leftover.push(...parsed.terms.map(quoted));
  } else if (category === 'vendor') {
    importVendor(all, parsed, r, leftover);
  } else if (category === 'waystone') {
    const w = all.waystone;
    if (parsed.loose.includes('delir')) {
      w.state.delirious = true;
      r.count++;
    }
    if (parsed.loose.includes('!corr')) {
      w.state.uncorrupted = true;
      r.count++;
    } else if (parsed.loose.includes('corr')) {
      w.state.corrupted = true;
      r.count++;
    }
    const kept: Term[] = [];
    for (const term of parsed.terms) {
      if (!term.exclude && readTier(term.text, w)) {
        r.count++;
        continue;
      }
      if (!term.exclude && readBonus(term.text, w)) {
        r.count++;
        continue;
      }
      if (!term.exclude) {
        kept.push(term);
        continue;
      }
      const { recognised } = r.group(
        0,
        alternatives(term.text),
        src.waystone,
        src.italian.waystone,
      );
      if (recognised.length) w.modifier.unwantedMods.push(...recognised);
      else leftover.push(quoted(term));
    }
    importGroups('waystone', all, kept, src, r, leftover);
  } else if (category === 'tablet') {
    const t = all.tablet;
    const kept: Term[] = [];
    for (const term of parsed.terms) {
      if (term.exclude) {
        leftover.push(quoted(term));
        continue;
      }
      const rarity = readTabletRarity(term.text);
      if (rarity) {
        if (rarity.normal) t.rarity.normal = true;
        if (rarity.magic) t.rarity.magic = true;
        r.count++;
        continue;
      }
      const uses = readUses(term.text);
      if (uses !== undefined) {
        t.modifier.usesRemaining = true;
        if (uses !== null) t.modifier.numUsesRemaining = uses;
        r.count++;
        continue;
      }
      const bare =
        term.text.startsWith('(') && term.text.endsWith(')') ? term.text.slice(1, -1) : term.text;
      const types = alternatives(bare);
      if (types.length && types.every((x) => TABLET_FRAGMENTS[x])) {
        for (const x of types) t.type[TABLET_FRAGMENTS[x]] = true;
        r.count++;
        continue;
      }
      kept.push(term);
    }
    importGroups('tablet', all, kept, src, r, leftover);
  } else {
    const kept = parsed.terms.filter((term) => {
      if (term.exclude) leftover.push(quoted(term));
      return !term.exclude;
    });
    importGroups('relic', all, kept, src, r, leftover);
  }
  if (unrounded && (category === 'waystone' || category === 'tablet'))
    all[category].modifier.round10 = false;
  all[category].resultSettings.customText = [...leftover, ...loose].join(' ');
  return { settings: all[category], result: { count: r.count, leftover: leftover.join(' ') } };
}

export { TABLET_TYPES };

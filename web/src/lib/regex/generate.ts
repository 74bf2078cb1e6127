// Builder settings → the text the player pastes into the game's search box.
import type { ItalianEntry, ItalianTable, ItemCategory } from './data';
import type {
  AllSettings,
  Category,
  Condition,
  Group,
  ItemSettings,
  ResultSettings,
  TabletSettings,
  TabletType,
  VendorSettings,
  WaystoneSettings,
} from './model';
import { TABLET_TYPES, modifierKey } from './model';
import {
  atLeast,
  atLeastBounded,
  itemValuePattern,
  joinLanguages,
  levelPrefix,
  levelTerm,
  type Language,
} from './patterns';
import { FILTER_SECTIONS, VENDOR_ROWS } from './tables';

export interface GenerateContext {
  language: Language;
  italian: ItalianTable;
  /** The item modifier file, once loaded. */
  items?: ItemCategory[] | null;
}

const quote = (s: string) => `"${s}"`;
const hasValue = (c: Condition) => c.value !== null && c.value !== 0;

/** Joins the parts with single blanks, leaving out empty ones. */
function assemble(parts: string[], result: ResultSettings): string {
  return [...parts, result.customText, exclusionWords(result.excludeKeywords)]
    .filter((p) => p && p.length > 0)
    .join(' ')
    .trim();
}

export function exclusionWords(text: string): string {
  return text
    .split(/[\s,]+/)
    .map((w) => w.replace(/^!+/, ''))
    .filter((w) => w.length > 0)
    .map((w) => `!${w}`)
    .join(' ');
}

function withNumber(entry: { re: string; num?: 'a' | 'b' }, value: number | null, round: boolean) {
  if (value === null || value === 0 || !entry.num) return entry.re;
  const p = atLeastBounded(String(value), round);
  if (!p) return entry.re;
  return entry.num === 'b' ? `${p}.*${entry.re}` : `${entry.re}.*${p}`;
}

/** One condition as a fragment in the chosen language(s). */
export function conditionFragment(
  category: Exclude<Category, 'item'>,
  c: Condition,
  round: boolean,
  ctx: GenerateContext,
): string {
  const value = hasValue(c) ? c.value : null;
  const numberPart = value !== null ? atLeastBounded(String(value), round) : '';
  const en = numberPart ? `${numberPart}.*${c.regex}` : c.regex;
  if (category === 'vendor') {
    const row = c.id >= 0 ? VENDOR_ROWS[c.id] : undefined;
    return joinLanguages(ctx.language, en, row?.it);
  }
  const entry: ItalianEntry | undefined = ctx.italian[category][String(c.id)];
  if (!entry) return joinLanguages(ctx.language, en, undefined);
  const it = withNumber(entry, value, round);
  const alternate = entry.en ? withNumber(entry.en, value, round) : undefined;
  return joinLanguages(ctx.language, en, it, alternate);
}

function groupTerms(
  category: Exclude<Category, 'item'>,
  groups: Group[],
  round: boolean,
  ctx: GenerateContext,
): string[] {
  return groups
    .map((g) =>
      g.conditions
        .map((c) => conditionFragment(category, c, round, ctx))
        .filter((f) => f.length > 0)
        .join('|'),
    )
    .filter((t) => t.length > 0)
    .map(quote);
}

export function vendorString(s: VendorSettings, ctx: GenerateContext): string {
  const parts: string[] = [];
  parts.push(
    levelTerm(
      levelPrefix(ctx.language, 'm level: ', 'oggetto: '),
      String(s.itemLevel.min ?? ''),
      String(s.itemLevel.max ?? ''),
    ),
  );
  parts.push(
    levelTerm(
      levelPrefix(ctx.language, 's: level ', 'de: livello '),
      String(s.characterLevel.min ?? ''),
      String(s.characterLevel.max ?? ''),
    ),
  );
  for (const section of FILTER_SECTIONS) {
    const rows = VENDOR_ROWS.filter((r) => r.section === section && s.filters.includes(r.index));
    if (rows.length)
      parts.push(quote(rows.map((r) => joinLanguages(ctx.language, r.en, r.it)).join('|')));
  }
  parts.push(...groupTerms('vendor', s.groups, false, ctx));
  return assemble(parts, s.resultSettings);
}

export function tierTerm(min: number, max: number): string {
  if (min === 0 && max === 0) return '';
  if (max !== 0 && min > max) return '';
  if (min < 1 || max < 1) return '';
  if (min <= 1 && max === 16) return '';
  const low: number[] = [];
  const high: number[] = [];
  for (let t = min; t <= Math.min(9, max); t++) low.push(t);
  for (let t = Math.max(10, min); t <= max; t++) high.push(t);
  let lowPart = '';
  if (low.length === 1) lowPart = `${low[0]}`;
  else if (low.length === 2) lowPart = `[${low[0]}${low[1]}]`;
  else if (low.length > 2) lowPart = `[${low[0]}-${low[low.length - 1]}]`;
  let highPart = '';
  if (high.length === 1) highPart = `${high[0]}`;
  else if (high.length > 1) highPart = `1[${high.map((t) => t % 10).join('')}]`;
  const pieces = [lowPart && `r ${lowPart}\\)`, highPart && `${highPart}\\)`].filter(Boolean);
  return pieces.length ? quote(pieces.join('|')) : '';
}

const WAYSTONE_BONUS: [keyof WaystoneSettings, string, string][] = [
  ['itemQuantity', 'm q.*', 'di oggetti:.*'],
  ['itemRarity', 'm rar.*', 'degli oggetti:.*'],
  ['waystoneDropChance', 'p c.*', 'e guida:.*'],
  ['magicMonsters', 'c m.*', 'magici:.*'],
  ['rareMonsters', 'e mo.*', 'i rari:.*'],
];

export function waystoneString(s: WaystoneSettings, ctx: GenerateContext): string {
  const round = s.modifier.round10;
  const parts: string[] = [tierTerm(s.tier.min, s.tier.max)];
  parts.push(...groupTerms('waystone', s.groups, round, ctx));
  const unwanted = s.modifier.unwantedMods
    .filter((c) => c.isSelected)
    .map((c) => conditionFragment('waystone', c, round, ctx))
    .filter((f) => f.length > 0);
  if (unwanted.length) parts.push(`!${quote(unwanted.join('|'))}`);
  const state: string[] = [];
  if (s.state.delirious) state.push('delir');
  if (s.state.corrupted && !s.state.uncorrupted) state.push('corr');
  else if (s.state.uncorrupted && !s.state.corrupted) state.push('!corr');
  parts.push(state.join(' '));
  for (const [key, en, it] of WAYSTONE_BONUS) {
    const n = atLeast(String(s[key] ?? ''), round);
    if (n) parts.push(quote(joinLanguages(ctx.language, `${en}${n}%`, `${it}${n}%`)));
  }
  return assemble(parts, s.resultSettings);
}

const TABLET_FRAGMENTS: Record<TabletType, string> = {
  breach: 'eac',
  delirium: 'liri',
  irradiated: 'rra',
  expedition: 'xped',
  ritual: 'tual',
  overseer: 'eer',
};

export function usesTerm(n: number, language: Language): string {
  if (!(n >= 1 && n <= 18)) return '';
  const count = n < 10 ? (n === 9 ? '(9|1[0-8])' : `([${n}-9]|1[0-8])`) : `(1[${n % 10}-8])`;
  return quote(`${count} ${language === 'en' ? 'us' : 'u[st]'}`);
}

export function tabletString(s: TabletSettings, ctx: GenerateContext): string {
  const round = s.modifier.round10;
  const parts: string[] = [];
  if (s.rarity.normal !== s.rarity.magic) {
    parts.push(
      quote(
        s.rarity.normal
          ? joinLanguages(ctx.language, 'y: n', ': normale')
          : joinLanguages(ctx.language, 'y: m', ': magico'),
      ),
    );
  }
  const ticked = TABLET_TYPES.filter((t) => s.type[t]);
  if (ticked.length > 0 && ticked.length < TABLET_TYPES.length) {
    const frags = ticked.map((t) => TABLET_FRAGMENTS[t]);
    parts.push(quote(frags.length > 1 ? `(${frags.join('|')})` : frags[0]));
  }
  if (s.modifier.usesRemaining)
    parts.push(usesTerm(Number(s.modifier.numUsesRemaining), ctx.language));
  parts.push(...groupTerms('tablet', s.groups, round, ctx));
  return assemble(parts, s.resultSettings);
}

export function relicString(s: AllSettings['relic'], ctx: GenerateContext): string {
  return assemble(groupTerms('relic', s.groups, false, ctx), s.resultSettings);
}

function sidePieces(
  values: Record<string, string> | undefined,
  index: number[],
  maxOf: (k: number) => string,
) {
  return index
    .map((k) => (values?.[String(k)] ? itemValuePattern(values[String(k)], maxOf(k)) : ''))
    .filter((p) => p.length > 0);
}

export function itemString(s: ItemSettings, ctx: GenerateContext): string {
  const parts: string[] = [];
  const base = s.base;
  const category = base && ctx.items?.find((c) => c.basetype === base.baseType);
  if (base && category) {
    const fragments: string[] = [];
    for (const [key, on] of Object.entries(s.selected)) {
      if (!on) continue;
      const [baseType, group, ...rest] = key.split('::');
      if (baseType !== base.baseType) continue;
      const desc = rest.join('::');
      const mod = category.categoryRegex
        .find((g) => g.category === group)
        ?.modifiers.find((x) => x.desc === desc);
      if (!mod) continue;
      const values = s.values[key];
      const maxOf = (k: number) => String(mod.stats[k]?.max ?? '');
      const valueOf = (k: number) =>
        values?.[String(k)] ? itemValuePattern(values[String(k)], maxOf(k)) : '';
      let regex = mod.regex;
      const firstOn = mod.on.find((k) => valueOf(k).length > 0);
      if (firstOn !== undefined) regex = regex.replace('\\d+', `${valueOf(firstOn)}.*`);
      const en = [
        sidePieces(values, mod.before, maxOf).join('.*'),
        regex,
        sidePieces(values, mod.after, maxOf).join('.*'),
      ]
        .filter((p) => p.length > 0)
        .join('.*');
      const entry = ctx.italian.item[base.baseType]?.[mod.desc];
      const localise = (e: { re: string; side: string } | undefined) => {
        if (!e) return undefined;
        const before: string[] = [];
        const after: string[] = [];
        mod.stats.forEach((_, k) => {
          const v = valueOf(k);
          if (!v) return;
          if (e.side[k] === 'b') before.push(v);
          else if (e.side[k] === 'a') after.push(v);
        });
        return [before.join('.*'), e.re, after.join('.*')].filter((p) => p.length > 0).join('.*');
      };
      fragments.push(joinLanguages(ctx.language, en, localise(entry), localise(entry?.en)));
    }
    if (fragments.length) {
      if (s.matchAnyMod) parts.push(quote(fragments.join('|')));
      else parts.push(...fragments.map(quote));
    }
  }
  return assemble(parts, s.resultSettings);
}

export function generate(category: Category, settings: AllSettings, ctx: GenerateContext): string {
  switch (category) {
    case 'vendor':
      return vendorString(settings.vendor, ctx);
    case 'waystone':
      return waystoneString(settings.waystone, ctx);
    case 'tablet':
      return tabletString(settings.tablet, ctx);
    case 'relic':
      return relicString(settings.relic, ctx);
    case 'item':
      return itemString(settings.item, ctx);
  }
}

export { modifierKey };

// How conditions and the summary read on screen.
import { m } from '$lib/paraglide/messages.js';
import type { AllSettings, Category, Condition } from './model';
import { getLocale } from '$lib/paraglide/runtime.js';
import { VENDOR_LABELS_IT } from './labels-it';
import { VENDOR_ROWS, type VendorSection } from './tables';

/** A vendor row's name in the interface language. */
export const vendorLabel = (index: number) =>
  getLocale() === 'it'
    ? (VENDOR_LABELS_IT[index] ?? VENDOR_ROWS[index].label)
    : VENDOR_ROWS[index].label;

export const GROUP_COLOURS = [
  '#f2c14e',
  '#6cc4f5',
  '#7fd88a',
  '#d98cf0',
  '#f3917a',
  '#5fd0c2',
  '#f0a3c8',
  '#c4b86a',
];
export const groupColour = (index: number) => GROUP_COLOURS[index % GROUP_COLOURS.length];

/** A percentage modifier that rolls from above 0 takes a minimum. */
export function takesValue(c: Condition, category: Category): boolean {
  if (category === 'relic') return c.ranges.length > 0;
  return /^##?%/.test(c.name) && (c.ranges[0]?.[0] ?? 0) > 0;
}

export function displayName(c: Condition, category: Category): string {
  if (category === 'vendor' && c.id >= 0 && VENDOR_ROWS[c.id]?.en === c.regex)
    return vendorLabel(c.id);
  let name = c.name.replaceAll('|', ' • ');
  if (/^##?%/.test(c.name) && (c.ranges[0]?.[0] ?? 0) > 0) name = name.replace(/^##?/, '');
  return name.replaceAll('##', '#');
}

/**
 * The minimum a value field holds: null when it is empty, undefined when the text is no value
 * the modifier can have. Values are whole numbers, or tenths for a modifier whose range is in
 * tenths (the dodge roll distance of relics).
 */
export function conditionValue(c: Condition, text: string): number | null | undefined {
  const t = text.trim();
  if (t === '') return null;
  const tenths = c.ranges.some((r) => r.some((n) => !Number.isInteger(n)));
  const shape = tenths ? /^\d+(?:[.,]\d)?$/ : /^\d+$/;
  return shape.test(t) ? Number(t.replace(',', '.')) : undefined;
}

export function valuePlaceholder(c: Condition): string {
  const r = c.ranges[0];
  return r ? `${r[0]}-${r[1]}` : '';
}

const range = (min: number | string, max: number | string) => {
  const lo = String(min ?? '').trim();
  const hi = String(max ?? '').trim();
  if ((lo === '' || lo === '0') && (hi === '' || hi === '0')) return null;
  return `${lo === '' || lo === '0' ? '1' : lo}–${hi === '' || hi === '0' ? '100' : hi}`;
};

/** The blocks of "what this search finds"; none for items. */
/** The summary as one line: blocks joined by "and", names within a block by "or". */
export function summaryText(blocks: string[][]): string {
  return blocks.map((b) => b.join(` ${m.regex_summary_or()} `)).join(` ${m.regex_summary_and()} `);
}

export function summaryBlocks(category: Category, settings: AllSettings): string[][] {
  if (category === 'item') return [];
  const blocks: string[][] = [];
  if (category === 'vendor') {
    const v = settings.vendor;
    for (const section of ['rarity', 'class'] as VendorSection[]) {
      const rows = VENDOR_ROWS.filter((r) => r.section === section && v.filters.includes(r.index));
      if (rows.length) blocks.push(rows.map((r) => vendorLabel(r.index)));
    }
    const il = range(v.itemLevel.min, v.itemLevel.max);
    if (il) blocks.push([m.regex_summary_item_level({ range: il })]);
    const cl = range(v.characterLevel.min, v.characterLevel.max);
    if (cl) blocks.push([m.regex_summary_char_level({ range: cl })]);
  }
  for (const g of settings[category].groups) {
    if (!g.conditions.length) continue;
    blocks.push(
      g.conditions.map((c) => {
        const name = displayName(c, category);
        return c.value !== null && c.value !== 0 ? `${name} ≥ ${c.value}` : name;
      }),
    );
  }
  return blocks;
}

// Item text as the game puts it on the clipboard (English or Italian), read into the parts
// the price check needs, and the normal form that lets an item line meet a trade stat text.
// The text is outside input: it is only ever read, never shown as markup.

export type Rarity =
  'Normal' | 'Magic' | 'Rare' | 'Unique' | 'Currency' | 'Gem' | 'Divination Card' | 'Other';

export type ModKind =
  'explicit' | 'implicit' | 'rune' | 'enchant' | 'desecrated' | 'fractured' | 'crafted';

export interface ItemMod {
  text: string;
  kind: ModKind;
  value: number | null;
  values: number[];
}

export interface ParsedItem {
  rarity: Rarity;
  lang: 'en' | 'it';
  name: string;
  base: string;
  mods: ItemMod[];
  unidentified: boolean;
  corrupted: boolean;
  raw: string;
  /** The item class line's value ("Rings", "Relics"), or "" when the text has none. */
  itemClass: string;
}

/** A reason the text is not an item; `message` is shown to the player as it is. */
export class ItemTextError extends Error {}

const RARITY_LINE = /^(rarity|rarità|rareza)[ \t]*:[ \t]*(.+)$/i;
/** Whether a text looks like a copied item at all (the clipboard poll's test). */
export const HAS_RARITY_LINE = /^[ \t]*(rarity|rarità|rareza)[ \t]*:/im;
const SEPARATOR = /^-{3,}$/;

const RARITIES: [Rarity, string[]][] = [
  ['Normal', ['normal', 'normale']],
  ['Magic', ['magic', 'magico', 'magica', 'mágico']],
  ['Rare', ['rare', 'raro', 'rara']],
  ['Unique', ['unique', 'unico', 'unica', 'uniche', 'único']],
  ['Currency', ['currency', 'valuta', 'objetos monetarios']],
  ['Gem', ['gem', 'gemma', 'gema']],
  ['Divination Card', ['divination card', 'carta divinatoria']],
];

const UNIDENTIFIED = ['unidentified', 'non identificato', 'no identificado'];
const CORRUPTED = ['corrupted', 'corrotto', 'corrompido'];

const KIND_TAGS: [ModKind, string[]][] = [
  ['implicit', ['implicit', 'implicito', 'implícito']],
  ['rune', ['rune', 'runa', 'augment']],
  ['enchant', ['enchant', 'enchanted', 'incantato', 'incantesimo', 'encantamiento']],
  ['desecrated', ['desecrated', 'dissacrato', 'profanado']],
  ['fractured', ['fractured', 'fratturato', 'fracturado']],
  ['crafted', ['crafted', 'creato', 'creado']],
];

// A property line: "Item Level: 80", "Requisiti:", "Quality: +20% (augmented)".
const PROPERTY = /^[^:]{1,45}:( |$)/;
const ITEM_CLASS = /^(item class|classe oggetto)[ \t]*:[ \t]*(.*)$/i;
// Lines that tell how to use the item, not what it has.
const USAGE = ['can be used in a map device', 'place into '];
// Advanced copies end some lines with this note; the trade's stat text has no such words.
const UNSCALABLE = '— unscalable value';
const NUMBER = /[+-]?\d+(?:[.,]\d+)?/g;

/** No item the game copies comes near this; a longer text is not read at all. */
export const MAX_ITEM_TEXT = 64 * 1024;

// The bracket forms below are read by hand, not by patterns such as /\([^)]*\)/g: a pattern
// rescans the rest of the line from every opener that is never closed, and the clipboard is
// outside text. Each helper reads a line once, front to back, and gives what the pattern gave.

/** Each `open`…`close` span (no `close` inside) through `replace`, as the /g pattern did. */
function replaceSpans(
  text: string,
  open: string,
  close: string,
  replace: (inner: string) => string,
): string {
  let out = '';
  let from = 0;
  for (;;) {
    const start = text.indexOf(open, from);
    if (start < 0) break;
    const end = text.indexOf(close, start + open.length);
    // No closer after this opener means none after any later one either.
    if (end < 0) break;
    out += text.slice(from, start) + replace(text.slice(start + open.length, end));
    from = end + close.length;
  }
  return out + text.slice(from);
}

/** The inner texts of the parenthesised spans, in order. */
function parenthesised(line: string): string[] {
  const inner: string[] = [];
  replaceSpans(line, '(', ')', (text) => {
    inner.push(text);
    return '';
  });
  return inner;
}

/** `<<…>>` spans without a `>` inside, each to a blank. */
function dropAngleTags(text: string): string {
  let out = '';
  let from = 0;
  let start = text.indexOf('<<');
  while (start >= 0) {
    const gt = text.indexOf('>', start + 2);
    if (gt < 0) break;
    if (text[gt + 1] === '>') {
      out += text.slice(from, start) + ' ';
      from = gt + 2;
      start = text.indexOf('<<', from);
    } else {
      // Every opener before this `>` meets the same lone `>` and fails.
      start = text.indexOf('<<', Math.max(start + 1, gt - 1));
    }
  }
  return out + text.slice(from);
}

/** `[a|b]` spans (no `]` or `|` in a, no `]` in b), each to b. */
function keepLinkLabels(text: string): string {
  const at = (found: number) => (found < 0 ? text.length : found);
  let out = '';
  let from = 0;
  // The first `|` and `]` after the opener; each search starts past the one before.
  let pipe = -1;
  let close = -1;
  for (let start = text.indexOf('['); start >= 0;) {
    if (pipe <= start) pipe = at(text.indexOf('|', start + 1));
    if (close <= start) close = at(text.indexOf(']', start + 1));
    // No `]` after this opener means none after any later one either.
    if (close === text.length) break;
    if (pipe < close) {
      out += text.slice(from, start) + text.slice(pipe + 1, close);
      from = close + 1;
      start = text.indexOf('[', from);
    } else {
      start = text.indexOf('[', start + 1);
    }
  }
  return out + text.slice(from);
}

function rarityOf(value: string): Rarity {
  const v = value.trim().toLowerCase();
  for (const [rarity, words] of RARITIES) if (words.includes(v)) return rarity;
  return 'Other';
}

function tagKind(line: string): ModKind | null {
  const tags = parenthesised(line).map((t) => t.trim().toLowerCase());
  for (const [kind, words] of KIND_TAGS) if (tags.some((t) => words.includes(t))) return kind;
  return null;
}

/**
 * The kind an advanced copy's header line names for the lines under it, or null when the line
 * is no header: "{ Implicit Modifier — Elemental }", "{ Prefix Modifier "Faridun's" }",
 * "{ Unique Modifier — Defences }". Prefix, suffix and unique modifiers are explicit.
 */
function headerKind(line: string): ModKind | null {
  if (!line.startsWith('{') || !line.endsWith('}')) return null;
  let inner = line.slice(1, -1);
  for (const stop of ['—', '"', '(']) {
    const at = inner.indexOf(stop);
    if (at >= 0) inner = inner.slice(0, at);
  }
  const words = inner.toLowerCase().split(/\s+/);
  for (const [kind, names] of KIND_TAGS) if (words.some((w) => names.includes(w))) return kind;
  return 'explicit';
}

/** The line without a trailing parenthesised part: "Unidentified (Tier 4)" → "Unidentified". */
function withoutTrailingTag(line: string): string {
  if (!line.endsWith(')')) return line;
  const open = line.lastIndexOf('(');
  return open > 0 ? line.slice(0, open).trimEnd() : line;
}

function withoutUnscalable(line: string): string {
  return line.toLowerCase().endsWith(UNSCALABLE)
    ? line.slice(0, line.length - UNSCALABLE.length).trimEnd()
    : line;
}

export function numbersIn(line: string): number[] {
  return [...replaceSpans(line, '(', ')', () => ' ').matchAll(NUMBER)].map((n) =>
    Number(n[0].replace(',', '.')),
  );
}

const NOT_AN_ITEM = 'Negli appunti non c’è un oggetto del gioco: copiane uno con Ctrl+C.';

export function parseItem(text: string): ParsedItem {
  if (text.length > MAX_ITEM_TEXT) throw new ItemTextError(NOT_AN_ITEM);
  const raw = text.replace(/\r\n?/g, '\n').trim();
  if (!raw)
    throw new ItemTextError('Gli appunti sono vuoti: nel gioco copia un oggetto con Ctrl+C.');
  const lines = raw.split('\n').map((l) => l.trim());
  const rarityAt = lines.findIndex((l) => RARITY_LINE.test(l));
  if (rarityAt < 0) throw new ItemTextError(NOT_AN_ITEM);
  const rarityMatch = RARITY_LINE.exec(lines[rarityAt])!;
  const rarity = rarityOf(rarityMatch[2]);
  const lang = rarityMatch[1].toLowerCase() === 'rarity' ? 'en' : 'it';

  const header: string[] = [];
  for (const line of lines.slice(rarityAt + 1)) {
    if (SEPARATOR.test(line)) break;
    if (line) header.push(line.replace(/^Superior /, ''));
  }
  if (header.length === 0) throw new ItemTextError('Non trovo il nome dell’oggetto negli appunti.');
  const name = header[0];
  const base =
    header.length >= 2 && (rarity === 'Unique' || rarity === 'Rare')
      ? header[1]
      : header[header.length - 1];

  const isOneOf = (line: string, words: string[]) => words.includes(line.toLowerCase());
  // An unidentified waystone or tablet names its tier: "Unidentified (Tier 4)".
  const isUnidentified = (line: string) => isOneOf(withoutTrailingTag(line), UNIDENTIFIED);
  const unidentified = lines.some(isUnidentified);
  const corrupted = lines.some((l) => isOneOf(l, CORRUPTED));
  const classLine = lines.map((l) => ITEM_CLASS.exec(l)).find((m) => m !== null);
  const itemClass = classLine ? classLine[2].trim() : '';

  const mods: ItemMod[] = [];
  const taken = new Set<string>();
  for (const block of raw.split(/\n-{3,}\n/).slice(1)) {
    // The kind the last header line named, for the lines under it (advanced copies).
    let headed: ModKind | null = null;
    for (const untrimmed of block.split('\n')) {
      const trimmed = untrimmed.trim();
      const header = headerKind(trimmed);
      if (header !== null) {
        headed = header;
        continue;
      }
      const line = withoutUnscalable(trimmed);
      if (line.length < 3 || !/\p{L}/u.test(line) || PROPERTY.test(line)) continue;
      if (isUnidentified(line) || isOneOf(line, CORRUPTED) || taken.has(line)) continue;
      const lower = line.toLowerCase();
      if (USAGE.some((u) => lower.startsWith(u))) continue;
      taken.add(line);
      const values = numbersIn(line);
      const kind = tagKind(line) ?? headed ?? 'explicit';
      mods.push({ text: line, kind, value: values[0] ?? null, values });
    }
  }
  return { rarity, lang, name, base, mods, unidentified, corrupted, raw, itemClass };
}

/** The form in which item lines and trade stat texts are compared. */
export function normaliseStat(text: string): string {
  let form = text.toLowerCase();
  form = dropAngleTags(form);
  form = keepLinkLabels(form);
  form = replaceSpans(form, '[', ']', (inner) => inner);
  form = replaceSpans(form, '(', ')', () => ' ');
  form = replaceSpans(form, '{', '}', () => '#');
  return form
    .replace(NUMBER, '#')
    .replace(/[[\]{}%+\-.,'’:;/]/g, ' ')
    .replace(/\s+/g, ' ')
    .trim();
}

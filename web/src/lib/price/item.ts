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
const PARENTHESISED = /\([^)]*\)/g;

function rarityOf(value: string): Rarity {
  const v = value.trim().toLowerCase();
  for (const [rarity, words] of RARITIES) if (words.includes(v)) return rarity;
  return 'Other';
}

function tagKind(line: string): ModKind | null {
  const tags = [...line.matchAll(/\(([^)]*)\)/g)].map((t) => t[1].trim().toLowerCase());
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
  return [...line.replace(PARENTHESISED, ' ').matchAll(NUMBER)].map((n) =>
    Number(n[0].replace(',', '.')),
  );
}

export function parseItem(text: string): ParsedItem {
  const raw = text.replace(/\r\n?/g, '\n').trim();
  if (!raw)
    throw new ItemTextError('Gli appunti sono vuoti: nel gioco copia un oggetto con Ctrl+C.');
  const lines = raw.split('\n').map((l) => l.trim());
  const rarityAt = lines.findIndex((l) => RARITY_LINE.test(l));
  if (rarityAt < 0)
    throw new ItemTextError('Negli appunti non c’è un oggetto del gioco: copiane uno con Ctrl+C.');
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
  return text
    .toLowerCase()
    .replace(/<<[^>]*>>/g, ' ')
    .replace(/\[([^\]|]*)\|([^\]]*)\]/g, '$2')
    .replace(/\[([^\]]*)\]/g, '$1')
    .replace(PARENTHESISED, ' ')
    .replace(/\{[^}]*\}/g, '#')
    .replace(NUMBER, '#')
    .replace(/[[\]{}%+\-.,'’:;/]/g, ' ')
    .replace(/\s+/g, ' ')
    .trim();
}

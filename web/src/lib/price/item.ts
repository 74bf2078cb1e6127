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
const NUMBER = /[+-]?\d+(?:[.,]\d+)?/g;
const PARENTHESISED = /\([^)]*\)/g;

function rarityOf(value: string): Rarity {
  const v = value.trim().toLowerCase();
  for (const [rarity, words] of RARITIES) if (words.includes(v)) return rarity;
  return 'Other';
}

function kindOf(line: string): ModKind {
  const tags = [...line.matchAll(/\(([^)]*)\)/g)].map((t) => t[1].trim().toLowerCase());
  for (const [kind, words] of KIND_TAGS) if (tags.some((t) => words.includes(t))) return kind;
  return 'explicit';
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
  const unidentified = lines.some((l) => isOneOf(l, UNIDENTIFIED));
  const corrupted = lines.some((l) => isOneOf(l, CORRUPTED));

  const mods: ItemMod[] = [];
  const taken = new Set<string>();
  for (const block of raw.split(/\n-{3,}\n/).slice(1)) {
    for (const untrimmed of block.split('\n')) {
      const line = untrimmed.trim();
      if (line.length < 3 || !/\p{L}/u.test(line) || PROPERTY.test(line)) continue;
      if (isOneOf(line, UNIDENTIFIED) || isOneOf(line, CORRUPTED) || taken.has(line)) continue;
      taken.add(line);
      const values = numbersIn(line);
      mods.push({ text: line, kind: kindOf(line), value: values[0] ?? null, values });
    }
  }
  return { rarity, lang, name, base, mods, unidentified, corrupted, raw };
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

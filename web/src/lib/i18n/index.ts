import {
  baseLocale,
  getLocale,
  locales,
  setLocale,
  toLocale,
  type Locale,
} from '$lib/paraglide/runtime.js';

export { baseLocale, getLocale, locales, setLocale, toLocale, type Locale };

/** Window event raised after the interface language has changed. */
export const LANGUAGE_CHANGED_EVENT = 'tm-language-changed';

export interface LanguageChangedDetail {
  locale: Locale;
  previous: Locale;
}

/**
 * Marks the document with the interface language, so that assistive technology reads it in
 * the right language.
 */
export function applyDocumentLanguage(locale: Locale = getLocale()): void {
  const root = typeof document === 'undefined' ? undefined : document.documentElement;
  if (root) root.lang = locale;
}

/**
 * Stores a language picked by the user without reloading the page and tells
 * the page, which rebuilds everything under its root so every text is asked
 * for again. Returns the language in force afterwards; an unknown code
 * changes nothing.
 */
export function switchLanguage(code: string): Locale {
  const previous = getLocale();
  const next = toLocale(code);
  if (!next) return previous;
  setLocale(next, { reload: false });
  applyDocumentLanguage(next);
  if (next !== previous && typeof window !== 'undefined') {
    window.dispatchEvent(
      new CustomEvent<LanguageChangedDetail>(LANGUAGE_CHANGED_EVENT, {
        detail: { locale: next, previous },
      }),
    );
  }
  return next;
}

export interface LanguageOption {
  value: Locale;
  label: string;
}

/**
 * The options of the language drop-down, in catalogue order, each named in
 * the interface language (the bare code when the platform has no name).
 */
export function languageOptions(displayLocale: string = getLocale()): LanguageOption[] {
  let names: Intl.DisplayNames | undefined;
  try {
    names = new Intl.DisplayNames([displayLocale], { type: 'language' });
  } catch {
    names = undefined;
  }
  return locales.map((value) => {
    let label: string | undefined;
    try {
      label = names?.of(value);
    } catch {
      label = undefined;
    }
    return { value, label: label && label !== value ? label : value };
  });
}

/**
 * Drops a leading language segment ("/en/widget" → "/widget", "/IT" → "/")
 * so the router matches its routes on the bare path.
 */
export function stripLocaleSegment(pathname: string): string {
  const match = /^\/([^/?#]*)(.*)$/s.exec(pathname);
  if (!match || !toLocale(match[1])) return pathname;
  const rest = match[2];
  if (rest === '' || rest[0] !== '/') return '/' + rest;
  return rest;
}

/**
 * Picks the count form of a message pair: the "_one" text for exactly one,
 * the general text (with the count as decimal text) for any other count.
 */
export function countText<P extends object>(
  count: number,
  one: (inputs: P) => string,
  other: (inputs: P & { count: string }) => string,
  inputs: P = {} as P,
): string {
  return count === 1 ? one(inputs) : other({ ...inputs, count: String(count) });
}

/** Date and time in the interface language. */
export function formatDateTime(
  value: Date | number,
  options: Intl.DateTimeFormatOptions = { dateStyle: 'medium', timeStyle: 'short' },
): string {
  return new Intl.DateTimeFormat(getLocale(), options).format(value);
}

/**
 * Relative time ("3 minuti fa" / "3 minutes ago") in the interface language,
 * in English when the platform has no relative format for it.
 */
export function formatRelativeTime(
  value: number,
  unit: Intl.RelativeTimeFormatUnit,
  options: Intl.RelativeTimeFormatOptions = { numeric: 'auto' },
): string {
  let format: Intl.RelativeTimeFormat;
  try {
    format = new Intl.RelativeTimeFormat(getLocale(), options);
  } catch {
    format = new Intl.RelativeTimeFormat('en', options);
  }
  return format.format(value, unit);
}

export { BUILD_PASTE_HOST, MAKER_SITE_HOST } from './hosts';

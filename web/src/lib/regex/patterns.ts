// Number patterns for the game's search box, which matches text and cannot compare numbers: a
// minimum of 25 becomes "two digits from 25 up, or any three digits".

export type Language = 'en' | 'it' | 'both';

/** The two languages' forms of one fragment, as the chosen language wants them. */
export function joinLanguages(
  language: Language,
  en: string,
  it: string | null | undefined,
  alternate?: string | null,
): string {
  if (it == null || language === 'en') return en;
  if (language === 'it') return it;
  const left = alternate ?? en;
  return left === it ? left : `${left}|${it}`;
}

const digitsOf = (text: string) => text.replace(/\D/g, '');
const range = (lo: number, hi: number) => (lo === hi ? `${lo}` : `[${lo}-${hi}]`);

/**
 * Matches a number of at least the typed one. With rounding the minimum goes down to a multiple
 * of ten, which gives a shorter pattern. Only the first three digits count.
 */
export function atLeast(text: string, round: boolean): string {
  const all = digitsOf(text);
  if (all.length === 0) return '';
  const digits = all.slice(0, 3);
  let n = Number(digits);
  if (round) n = Math.floor(n / 10) * 10;
  if (!Number.isFinite(n) || n === 0) return round && all.length === 1 ? '.' : '';
  const s = String(n);
  if (s.length === 3) {
    const [a, b, c] = [...s].map(Number);
    if (b === 0 && c === 0) return a === 9 ? '9..' : `[${a}-9]..`;
    let shape: string;
    if (c === 0) shape = b === 9 ? `${a}9.` : `${a}[${b}-9].`;
    else if (b === 0) shape = `${a}(0[${c}-9]|[1-9].)`;
    else if (b === 9 && c === 9) shape = `${a}99`;
    else if (b === 9) shape = `${a}9[${c}-9]`;
    else shape = `${a}(${b}[${c}-9]|[${b + 1}-9].)`;
    return a === 9 ? shape : `(${shape}|[${a + 1}-9]..)`;
  }
  if (s.length === 2) {
    const [t, u] = [...s].map(Number);
    if (u === 0) return `([${t}-9].|\\d..)`;
    if (t === 9) return `(9[${u}-9]|\\d..)`;
    return `(${t}[${u}-9]|[${t + 1}-9].|\\d..)`;
  }
  return `([${n}-9]|\\d..?)`;
}

/** Every "." of a pattern as a digit: for places where any character could follow. */
export const digitsOnly = (pattern: string) => pattern.replaceAll('.', '\\d');

/**
 * The at-least pattern for a fragment that ".*" and more text follow. There, a "." standing
 * for a digit could also take a "%" or a blank, and "at least 25" would match the "5%" of
 * "15%"; so its digit positions are written as digits. A minimum with a decimal point (such
 * as 0.5) is matched as a decimal number, so smaller values do not match.
 */
export function atLeastBounded(text: string, round: boolean): string {
  const decimal = /^\s*\+?(\d*)[.,](\d+)\s*$/.exec(text);
  if (decimal) {
    const whole = Number(decimal[1] || '0');
    const tenth = Number(decimal[2][0]);
    if (tenth === 0) return `${digitsOnly(atLeast(String(whole), false)) || '\\d'}\\.`;
    const fraction = tenth === 9 ? '9' : `[${tenth}-9]`;
    const larger = digitsOnly(atLeast(String(whole + 1), false));
    return `(${whole}\\.${fraction}|${larger}\\.)`;
  }
  return digitsOnly(atLeast(text, round));
}

/** Matches a number from the typed value up to a maximum; empty when either is not 0 to 99. */
export function rangePattern(valueText: string, maxText: string): string {
  const vd = digitsOf(valueText);
  const md = digitsOf(maxText);
  if (!vd || !md || vd.length > 2 || md.length > 2) return '';
  const v = Number(vd);
  const max = Number(md);
  if (v > max || max > 99) return '';
  const parts: string[] = [];
  if (v <= 9) {
    const hi = Math.min(max, 9);
    parts.push(v === hi ? `${v}` : v === 0 && hi === 9 ? '.' : `[${v}-${hi}]`);
  }
  if (max >= 10) {
    const lo = Math.max(v, 10);
    const [n, r] = [Math.floor(lo / 10), lo % 10];
    const [i, a] = [Math.floor(max / 10), max % 10];
    if (n === i) {
      parts.push(r === a ? `${n}${r}` : r === 0 && a === 9 ? `${n}.` : `${n}[${r}-${a}]`);
    } else {
      if (r === 9) parts.push(`${n}9`);
      else if (r >= 1) parts.push(`${n}[${r}-9]`);
      const s = r === 0 ? n : n + 1;
      const c = a === 9 ? i : i - 1;
      if (s <= c) parts.push(s === c ? `${s}.` : `[${s}-${c}].`);
      if (a === 0) parts.push(`${i}0`);
      else if (a <= 8) parts.push(`${i}[0-${a}]`);
    }
  }
  return parts.length === 1 ? parts[0] : `(${parts.join('|')})`;
}

/** A typed stat value against the stat's maximum, followed in the item text by its roll range. */
export function itemValuePattern(valueText: string, maxText: string): string {
  const p = rangePattern(valueText, maxText) || atLeast(valueText, false);
  return p ? `${digitsOnly(p)}\\(` : '';
}

/** "m level: (…)\b" in double quotes, or nothing when the range asks for nothing. */
export function levelTerm(prefix: string, minText: string, maxText: string): string {
  const lo = Number(digitsOf(minText) || '0');
  const hi = Number(digitsOf(maxText) || '0');
  if (lo === 0 && hi === 0) return '';
  if (hi > 0 && lo > hi) return '';
  const top = hi === 0 ? 99 : hi;
  let body: string;
  if (lo === 0 && top === 99) body = '(\\d{1,2})\\b';
  else if (lo > 0 && lo === top) body = `(${lo})\\b`;
  else {
    const parts: string[] = [];
    if (lo <= 9) {
      const x = Math.min(9, top);
      parts.push(lo === 0 && x === 9 ? '\\d' : range(lo, x));
    }
    if (top >= 10) {
      const t = Math.floor(Math.min(Math.max(lo, 10), top) / 10);
      const i = Math.floor(top / 10);
      const x = top % 10;
      if (t === i) {
        const e = lo > 9 ? lo % 10 : 0;
        parts.push(`${t}[${e}-${x}]`);
      } else {
        const first = t * 10;
        parts.push(lo > first ? `${t}[${lo % 10}-9]` : `${t}\\d`);
        if (i > t + 1) parts.push(`[${t + 1}-${i - 1}]\\d`);
        parts.push(x === 0 ? `${i}0` : `${i}[0-${x}]`);
      }
    }
    body = `(${parts.join('|')})\\b`;
  }
  return `"${prefix}${body}"`;
}

/** The level prefixes in the chosen language, in parentheses when there are two. */
export function levelPrefix(language: Language, en: string, it: string): string {
  const p = joinLanguages(language, en, it);
  return p.includes('|') ? `(${p})` : p;
}

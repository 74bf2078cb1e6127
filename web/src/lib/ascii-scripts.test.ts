import { describe, expect, it } from 'vitest';
import { escapeNonAscii } from '../../scripts/ascii-scripts.mjs';

// Each expression means the same once escaped, and the escaped text is ASCII alone.
const cases: [string, string][] = [
  ['regular expression', `/^(\\S+)['’]s /.exec("Mario’s build")[1]`],
  ['character class', `"a’b—c".replace(/[’—]/g, "-")`],
  ['case-insensitive', `/rarità/i.test("RARITÀ: Rara")`],
  ['unicode flag, beyond the first plane', `/^[😀à]$/u.test("😀")`],
  ['string', `"Già → ✓ …"`],
  ['identifier', `(() => { const città = 2; return città * 2; })()`],
];

describe('escapeNonAscii', () => {
  it.each(cases)('keeps the meaning of a %s', (_name, code) => {
    const escaped = escapeNonAscii(code);
    expect(escaped).toMatch(/^[\x00-\x7f]*$/);
    expect(new Function(`return ${escaped};`)()).toEqual(new Function(`return ${code};`)());
  });

  it('leaves ASCII text as it is', () => {
    const code = 'const a = /x\\u00e0/.test("\\u2019");';
    expect(escapeNonAscii(code)).toBe(code);
  });
});

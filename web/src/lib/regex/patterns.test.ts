import { describe, expect, it } from 'vitest';
import {
  atLeast,
  atLeastBounded,
  itemValuePattern,
  joinLanguages,
  levelPrefix,
  levelTerm,
  rangePattern,
} from './patterns';

const matches = (pattern: string, text: string) => new RegExp(pattern, 'i').test(text);

describe('at least', () => {
  it.each([
    ['7', false, '([7-9]|\\d..?)'],
    ['25', false, '(2[5-9]|[3-9].|\\d..)'],
    ['30', false, '([3-9].|\\d..)'],
    ['95', false, '(9[5-9]|\\d..)'],
    ['100', false, '[1-9]..'],
    ['105', false, '(1(0[5-9]|[1-9].)|[2-9]..)'],
    ['150', false, '(1[5-9].|[2-9]..)'],
    ['190', false, '(19.|[2-9]..)'],
    ['199', false, '(199|[2-9]..)'],
    ['950', false, '9[5-9].'],
    ['900', false, '9..'],
    ['27', true, '([2-9].|\\d..)'],
    ['7', true, '.'],
    ['199', true, '(19.|[2-9]..)'],
    ['0', false, ''],
    ['', false, ''],
    ['abc', true, ''],
    ['12345', false, '(1(2[3-9]|[3-9].)|[2-9]..)'],
  ])('%s (rounded: %s) → %s', (text, round, pattern) => {
    expect(atLeast(text, round)).toBe(pattern);
  });

  // Before ".*" and more text, a bare "." could take the "%" of a smaller number.
  it.each([
    [
      '25',
      ['25% increased', '30% increased', '115% increased', '99% increased'],
      ['15% increased', '5% increased', '24% increased'],
    ],
    ['7', ['7% increased', '12% increased'], ['5% increased', '6% increased']],
    ['150', ['150% increased', '999% increased'], ['149% increased', '15% increased']],
  ])('at least %s before more text matches only values that large', (min, yes, no) => {
    const fragment = `${atLeastBounded(min, false)}.*increased`;
    for (const line of yes) expect(matches(fragment, line), line).toBe(true);
    for (const line of no) expect(matches(fragment, line), line).toBe(false);
  });

  it.each([
    [
      '0.5',
      ['+0.5 metres to Dodge', '+0.7 metres to Dodge', '+1.2 metres to Dodge'],
      ['+0.3 metres to Dodge', '+0.4 metres to Dodge'],
    ],
    [
      '1.2',
      ['+1.2 metres to Dodge', '+2.0 metres to Dodge', '+11.0 metres to Dodge'],
      ['+1.1 metres to Dodge', '+0.9 metres to Dodge'],
    ],
    ['2.0', ['+2.0 metres to Dodge', '+3.5 metres to Dodge'], ['+1.9 metres to Dodge']],
  ])('a decimal minimum of %s matches no smaller value', (min, yes, no) => {
    const fragment = `${atLeastBounded(min, false)}.*od`;
    for (const line of yes) expect(matches(fragment, line), line).toBe(true);
    for (const line of no) expect(matches(fragment, line), line).toBe(false);
  });
});

describe('ranges', () => {
  it.each([
    ['5', '35', '([5-9]|[1-2].|3[0-5])'],
    ['12', '15', '1[2-5]'],
    ['0', '9', '.'],
    ['9', '10', '(9|10)'],
    ['10', '99', '[1-9].'],
    ['3', '3', '3'],
    ['20', '10', ''],
    ['5', '100', ''],
    ['', '10', ''],
  ])('%s to %s → %s', (v, m, pattern) => {
    expect(rangePattern(v, m)).toBe(pattern);
  });

  it('item values use digits and the roll range that follows them', () => {
    expect(itemValuePattern('40', '119')).toBe('([4-9]\\d|\\d\\d\\d)\\(');
    expect(itemValuePattern('12', '15')).toBe('1[2-5]\\(');
    expect(itemValuePattern('', '15')).toBe('');
  });
});

describe('level terms', () => {
  const en = levelPrefix('en', 'm level: ', 'oggetto: ');
  it.each([
    ['70', '', '"m level: (7\\d|[8-8]\\d|9[0-9])\\b"'],
    ['5', '35', '"m level: ([5-9]|1\\d|[2-2]\\d|3[0-5])\\b"'],
    ['1', '5', '"m level: ([1-5])\\b"'],
    ['5', '5', '"m level: (5)\\b"'],
    ['0', '0', ''],
    ['', '', ''],
    ['0', '99', '"m level: (\\d{1,2})\\b"'],
    ['40', '30', ''],
    ['12', '17', '"m level: (1[2-7])\\b"'],
  ])('%s to %s → %s', (lo, hi, term) => {
    expect(levelTerm(en, lo, hi)).toBe(term);
  });

  it('puts both languages in parentheses', () => {
    expect(levelPrefix('both', 'm level: ', 'oggetto: ')).toBe('(m level: |oggetto: )');
    expect(levelPrefix('it', 'm level: ', 'oggetto: ')).toBe('oggetto: ');
  });
});

describe('languages', () => {
  it.each([
    ['en', 're res', 'za al fuoco', undefined, 're res'],
    ['it', 're res', 'za al fuoco', undefined, 'za al fuoco'],
    ['both', 're res', 'za al fuoco', undefined, 're res|za al fuoco'],
    ['both', 'tra co', 'fre', 'cold', 'cold|fre'],
    ['both', 'abc', 'abc', undefined, 'abc'],
    ['it', 'abc', undefined, undefined, 'abc'],
  ] as const)('%s of %s / %s', (language, e, i, a, out) => {
    expect(joinLanguages(language, e, i, a)).toBe(out);
  });
});

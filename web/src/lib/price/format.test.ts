import { afterEach, describe, expect, it } from 'vitest';
import { setLocale } from '$lib/paraglide/runtime.js';
import { currencyName, formatPrice, listingAge, tradeErrorMessage } from './format';

afterEach(() => setLocale('it', { reload: false }));

describe('tradeErrorMessage', () => {
  it.each([
    ['trade:limit:59', 'Troppe ricerche: il trade ti fa aspettare 59 s.'],
    ['trade:limit:60', 'Troppe ricerche: il trade ti fa aspettare 1 min.'],
    ['trade:limit:61', 'Troppe ricerche: il trade ti fa aspettare 2 min.'],
    ['trade:down:0', 'Il trade non risponde. Riprova tra poco.'],
    ['trade:down:503', 'Il trade non risponde. Riprova tra poco.'],
    ['trade:refused:Unknown stat', 'Il trade non accetta questa ricerca: Unknown stat'],
    ['trade:limit:soon', 'Il trade non risponde. Riprova tra poco.'],
    ['Scegli una lega (es. Standard).', 'Scegli una lega (es. Standard).'],
  ])('%j', (error, want) => {
    expect(tradeErrorMessage(error)).toBe(want);
  });

  it('speaks English when the interface does', () => {
    setLocale('en', { reload: false });
    expect(tradeErrorMessage('trade:limit:61')).toBe(
      'Too many searches: the trade site makes you wait 2 min.',
    );
  });
});

describe('formatting', () => {
  it.each([
    [null, '—'],
    [4, '4'],
    [2.5, '2.5'],
    [0.25, '0.3'],
    [1.04, '1.0'],
  ])('price %j', (value, want) => {
    expect(formatPrice(value)).toBe(want);
  });

  it('names the known currencies and leaves others as they are', () => {
    expect(currencyName('divine')).toBe('Divine Orb');
    expect(currencyName('mirror')).toBe('Mirror of Kalandra');
    expect(currencyName('gold')).toBe('gold');
    expect(currencyName('constructor')).toBe('constructor');
  });

  const now = Date.parse('2026-12-31T12:00:00Z');
  const ago = (minutes: number) => new Date(now - minutes * 60_000).toISOString();
  it.each([
    ['not a time', ''],
    ['', ''],
    [ago(0.2), '1 min fa'],
    [ago(59), '59 min fa'],
    [ago(60), '1 ora fa'],
    [ago(89), '1 ora fa'],
    [ago(91), '2 ore fa'],
    [ago(47 * 60), '47 ore fa'],
    [ago(48 * 60), '2 giorni fa'],
    [ago(59 * 24 * 60), '59 giorni fa'],
    [ago(60 * 24 * 60), '2 mesi fa'],
  ])('age of %j', (indexed, want) => {
    expect(listingAge(indexed, now)).toBe(want);
  });
});

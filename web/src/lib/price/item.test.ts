import { describe, expect, it } from 'vitest';
import { ItemTextError, MAX_ITEM_TEXT, normaliseStat, numbersIn, parseItem } from './item';
import * as F from './fixtures/items';

describe('parseItem', () => {
  it.each([
    ['rare, English', F.RARE_RING_EN, 'Rare', 'en', 'Doom Loop', 'Sapphire Ring', false, true],
    [
      'rare, Italian',
      F.RARE_RING_IT,
      'Rare',
      'it',
      'Cerchio del Destino',
      'Anello di zaffiro',
      false,
      true,
    ],
    [
      'magic',
      F.MAGIC_RING_EN,
      'Magic',
      'en',
      'Sapphire Ring of the Whale',
      'Sapphire Ring of the Whale',
      false,
      false,
    ],
    ['unique', F.UNIQUE_EN, 'Unique', 'en', 'Mantle of the Low Tide', 'Silk Robe', false, false],
    [
      'unidentified',
      F.UNIDENTIFIED_EN,
      'Rare',
      'en',
      'Sapphire Ring',
      'Sapphire Ring',
      true,
      false,
    ],
    ['currency', F.CURRENCY_EN, 'Currency', 'en', 'Exalted Orb', 'Exalted Orb', false, false],
    [
      'gem, Italian',
      F.GEM_IT,
      'Gem',
      'it',
      'Gemma abilità grezza',
      'Gemma abilità grezza',
      false,
      false,
    ],
    ['"Superior " dropped', F.WEAPON_EN, 'Rare', 'en', 'Gale Thirst', 'Recurve Bow', false, false],
  ])('%s', (_, text, rarity, lang, name, base, unidentified, corrupted) => {
    const item = parseItem(text);
    expect([item.rarity, item.lang, item.name, item.base]).toEqual([rarity, lang, name, base]);
    expect([item.unidentified, item.corrupted]).toEqual([unidentified, corrupted]);
  });

  it('takes each mod line once with its kind and numbers, skipping properties', () => {
    expect(parseItem(F.RARE_RING_EN).mods).toEqual([
      { text: '+18% to Cold Resistance (implicit)', kind: 'implicit', value: 18, values: [18] },
      { text: '+62 to maximum Life', kind: 'explicit', value: 62, values: [62] },
      { text: '+35% to Fire Resistance', kind: 'explicit', value: 35, values: [35] },
      {
        text: 'Adds 10 to 20 Fire Damage to Attacks',
        kind: 'explicit',
        value: 10,
        values: [10, 20],
      },
      {
        text: '12.5% increased Critical Hit Chance',
        kind: 'explicit',
        value: 12.5,
        values: [12.5],
      },
      { text: '+8 to Strength (fractured)', kind: 'fractured', value: 8, values: [8] },
      { text: '+30 to maximum Mana (crafted)', kind: 'crafted', value: 30, values: [30] },
    ]);
    const weapon = parseItem(F.WEAPON_EN).mods.map((m) => [m.kind, m.value]);
    expect(weapon).toEqual([
      ['explicit', 10],
      ['explicit', 40],
      ['explicit', 14],
      ['rune', 15],
      ['enchant', 5],
      ['desecrated', 12],
      ['explicit', 10],
    ]);
    const italian = parseItem(F.RARE_RING_IT).mods;
    expect(italian[0].kind).toBe('implicit');
    expect(italian.find((m) => m.text.startsWith('12,5'))?.value).toBe(12.5);
  });

  it.each([
    [
      'advanced copy: a header names the kind of the lines under it and is no line itself',
      F.ADVANCED_RING_EN,
      [
        ['+8(7-10)% to all Elemental Resistances', 'implicit', [8]],
        ['+62(60-69) to maximum Life', 'explicit', [62]],
        ['+18(17-20)% to all Elemental Resistances', 'explicit', [18]],
      ],
    ],
    [
      'unique headers without a colon',
      F.ADVANCED_UNIQUE_EN,
      [
        ['+60(50-70) to maximum Energy Shield', 'explicit', [60]],
        ['+20(15-25)% to Cold Resistance', 'explicit', [20]],
      ],
    ],
    [
      'the unscalable note is dropped',
      F.ADVANCED_CROSSBOW_EN,
      [['Grenade Skills Fire an additional Projectile', 'implicit', []]],
    ],
    ['usage text is no mod', F.WAYSTONE_EN, []],
    ['usage text of a jewel', F.JEWEL_EN, [['+12(10-15) to Dexterity', 'explicit', [12]]]],
  ])('%s', (_, text, mods) => {
    expect(parseItem(text).mods.map((m) => [m.text, m.kind, m.values])).toEqual(mods);
  });

  it('reads the item class, and an unidentified line that names a tier', () => {
    const waystone = parseItem(F.WAYSTONE_EN);
    expect([waystone.itemClass, waystone.unidentified]).toEqual(['Waystones', true]);
    expect(parseItem(F.RELIC_EN).itemClass).toBe('Relics');
    expect(parseItem(F.RARE_RING_IT).itemClass).toBe('Anelli');
    expect(parseItem('Rarity: Rare\nA\nB').itemClass).toBe('');
  });

  it.each([
    ['', 'Gli appunti sono vuoti: nel gioco copia un oggetto con Ctrl+C.'],
    [' \r\n\t ', 'Gli appunti sono vuoti: nel gioco copia un oggetto con Ctrl+C.'],
    [
      'just some text\nfrom a chat',
      'Negli appunti non c’è un oggetto del gioco: copiane uno con Ctrl+C.',
    ],
    ['Rarity: Rare\n--------\nItem Level: 3', 'Non trovo il nome dell’oggetto negli appunti.'],
    [
      F.RARE_RING_EN + '\n' + 'x'.repeat(MAX_ITEM_TEXT),
      'Negli appunti non c’è un oggetto del gioco: copiane uno con Ctrl+C.',
    ],
  ])('refuses %j', (text, message) => {
    expect(() => parseItem(text)).toThrow(message);
  });

  it('reads CR LF text and other rarity words', () => {
    const item = parseItem('Rareza: Único\r\nSomething\r\nIron Ring\r\n--------\r\n+5 to Strength');
    expect([item.rarity, item.lang, item.base, item.mods.length]).toEqual([
      'Unique',
      'it',
      'Iron Ring',
      1,
    ]);
    expect(parseItem('RARITY: strange\nThing').rarity).toBe('Other');
  });
});

describe('normaliseStat', () => {
  it.each([
    ['+#% to Fire Resistance', '# to fire resistance'],
    ['+35% to Fire Resistance', '# to fire resistance'],
    ['Adds 10 to 20 Fire Damage (Local)', 'adds # to # fire damage'],
    [
      '12,5% di Probabilità di colpo critico aumentata',
      '# di probabilità di colpo critico aumentata',
    ],
    ["+8 all'Intelligenza", '# all intelligenza'],
    ['Grants <<skill>> [Lightning|Lightning Bolt] {0}', 'grants lightning bolt #'],
    ['[Spirit] -5.5 / s', 'spirit # s'],
  ])('%j', (text, want) => {
    expect(normaliseStat(text)).toBe(want);
  });

  it('reads numbers outside brackets, with either decimal mark', () => {
    expect(numbersIn('Adds 1,5 to -2.25 damage (12 more)')).toEqual([1.5, -2.25]);
  });
});

describe('outside text', () => {
  it('either reads as an item or gives the reason, for any mix of item pieces', () => {
    const pieces = [
      'Rarity: Rare',
      'Rarità: Unico',
      '--------',
      '---',
      '\r\n',
      '\n',
      '(',
      ')',
      '[',
      '|',
      ']',
      '{',
      '}',
      '<<',
      '>>',
      '+12',
      '-3,5',
      ':',
      'Item Level: 4',
      'Corrupted',
      'Unidentified',
      'é',
      '\u0000',
      '\uFFFF',
      ' ',
      'Adds 1 to 2',
      '(implicit)',
    ];
    let seed = 7;
    const next = () => (seed = (seed * 1103515245 + 12345) % 2 ** 31);
    for (let round = 0; round < 3000; round++) {
      const text = Array.from({ length: next() % 40 }, () => pieces[next() % pieces.length]).join(
        '',
      );
      try {
        const item = parseItem(text);
        expect(item.name.length).toBeGreaterThan(0);
        for (const mod of item.mods) expect(normaliseStat(mod.text)).toBeTypeOf('string');
      } catch (e) {
        expect(e, JSON.stringify(text)).toBeInstanceOf(ItemTextError);
      }
    }
  });
});

// The patterns the bracket forms were once read with; the one-pass readers must agree with them.
const byPatterns = {
  normaliseStat: (text: string) =>
    text
      .toLowerCase()
      .replace(/<<[^>]*>>/g, ' ')
      .replace(/\[([^\]|]*)\|([^\]]*)\]/g, '$2')
      .replace(/\[([^\]]*)\]/g, '$1')
      .replace(/\([^)]*\)/g, ' ')
      .replace(/\{[^}]*\}/g, '#')
      .replace(/[+-]?\d+(?:[.,]\d+)?/g, '#')
      .replace(/[[\]{}%+\-.,'’:;/]/g, ' ')
      .replace(/\s+/g, ' ')
      .trim(),
  numbersIn: (line: string) =>
    [...line.replace(/\([^)]*\)/g, ' ').matchAll(/[+-]?\d+(?:[.,]\d+)?/g)].map((n) =>
      Number(n[0].replace(',', '.')),
    ),
};

describe('bracket forms', () => {
  it('read as the patterns read them, for any mix of brackets', () => {
    const pieces = ['(', ')', '[', ']', '|', '{', '}', '<', '>', '<<', '>>', 'a', ' ', '5', '+1,5'];
    let seed = 11;
    const next = () => (seed = (seed * 1103515245 + 12345) % 2 ** 31);
    for (let round = 0; round < 5000; round++) {
      const text = Array.from({ length: next() % 24 }, () => pieces[next() % pieces.length]).join(
        '',
      );
      expect(normaliseStat(text), JSON.stringify(text)).toBe(byPatterns.normaliseStat(text));
      expect(numbersIn(text), JSON.stringify(text)).toEqual(byPatterns.numbersIn(text));
    }
  });

  // Openers that are never closed, on one line: the patterns rescanned the rest of the line from
  // every one of them (seconds per line); the readers pass over it once. Trade stat texts reach
  // the normal form without the item text's size limit.
  it.each([['('], ['(a'], ['[a|'], ['['], ['{'], ['<<'], ['<<a>']])(
    'a line of %j openers is one mod with nothing taken out',
    (unit) => {
      const line = 'a ' + unit.repeat(60_000 / unit.length);
      const item = parseItem(`Rarity: Rare\nName\nBase\n--------\n${line}`);
      expect(item.mods.map((m) => [m.kind, m.values])).toEqual([['explicit', []]]);
      expect(normaliseStat('a ' + unit.repeat(80_000)).startsWith('a')).toBe(true);
    },
  );
});

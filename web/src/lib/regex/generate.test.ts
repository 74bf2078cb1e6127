import { readFileSync } from 'node:fs';
import { describe, expect, it } from 'vitest';
import {
  relicConditions,
  tokenConditions,
  tokenToCondition,
  type TokenFile,
  type ItemCategory,
} from './data';
import { exclusionWords, generate, tierTerm, usesTerm, type GenerateContext } from './generate';
import { importString, parseTerms } from './import';
import { ITALIAN } from './italian';
import {
  defaultSettings,
  freshCopy,
  modifierKey,
  type AllSettings,
  type Category,
  type Condition,
} from './model';
import { VENDOR_ROWS } from './tables';

const load = <T>(name: string): T =>
  JSON.parse(
    readFileSync(new URL(`../../../static/generated/${name}`, import.meta.url), 'utf8'),
  ) as T;
const waystones = tokenConditions(load<TokenFile>('Generated.Waystone.min.json'), true, 'en');
const tablets = tokenConditions(load<TokenFile>('Generated.Tablet.min.json'), false, 'en');
const items = load<ItemCategory[]>('Generated.Item.min.json');
const relics = relicConditions();
const sources = {
  waystone: waystones,
  tablet: tablets,
  relic: [...relics.prefixes, ...relics.suffixes],
  italian: ITALIAN,
};

const ctx = (language: GenerateContext['language'] = 'en'): GenerateContext => ({
  language,
  italian: ITALIAN,
  items,
});
const vendorRow = (i: number): Condition => ({
  id: i,
  name: VENDOR_ROWS[i].label,
  regex: VENDOR_ROWS[i].en,
  ranges: [],
  value: null,
  isSelected: true,
});
const withValue = (c: Condition, value: number | null) => ({ ...freshCopy(c), value });
const token = (id: number) =>
  waystones.find((w) => w.id === id) ?? tablets.find((t) => t.id === id)!;

describe('conditions from modifier texts', () => {
  it.each([
    [
      'Monsters take (15-30)% reduced Extra Damage from Critical Hits',
      'Monsters take ##% reduced Extra Damage from Critical Hits',
      [[15, 30]],
      undefined,
    ],
    ['Gain 5 Sacred Water', 'Gain # Sacred Water', [], [5]],
    ['Line one (1-2)\nLine [two] +3', 'Line one ##|Line two #', [[1, 2]], [3]],
    ['Players have -(10-20)% to all', 'Players have -##% to all', [[10, 20]], undefined],
  ])('%s', (rawText, name, ranges, fixed) => {
    const c = tokenToCondition(
      { id: 1, regex: 'x', rawText, generalizedText: '', options: { prefix: true, tags: [] } },
      false,
    );
    expect(c.name).toBe(name);
    expect(c.ranges).toEqual(ranges);
    expect(c.fixed).toEqual(fixed);
  });

  it('sorts the list by name and keeps the affix side of waystone modifiers', () => {
    const names = waystones.map((w) => w.name);
    expect(names).toEqual([...names].sort((a, b) => a.localeCompare(b, 'en')));
    expect(waystones.every((w) => typeof w.prefix === 'boolean')).toBe(true);
    expect(tablets.every((t) => t.prefix === undefined)).toBe(true);
  });
});

describe('strings', () => {
  it('joins the languages of the fire resistance row', () => {
    const s = defaultSettings();
    s.vendor.groups[0].conditions.push(vendorRow(5));
    expect(generate('vendor', s, ctx('both'))).toBe('"re res|za al fuoco"');
    expect(generate('vendor', s, ctx('it'))).toBe('"za al fuoco"');
    expect(generate('vendor', s, ctx('en'))).toBe('"re res"');
  });

  it('writes the vendor parts in order', () => {
    const s = defaultSettings();
    s.vendor.itemLevel = { min: 5, max: 5 };
    s.vendor.characterLevel = { min: 1, max: 5 };
    s.vendor.filters = [41, 0];
    s.vendor.groups = [
      { id: 0, conditions: [vendorRow(5), vendorRow(6)] },
      { id: 1, conditions: [vendorRow(21)] },
    ];
    s.vendor.resultSettings = { customText: 'foo', excludeKeywords: '!block, ward' };
    expect(generate('vendor', s, ctx())).toBe(
      '"m level: (5)\\b" "s: level ([1-5])\\b" "y: r" "s: ri" "re res|ld res" "to spi" foo !block !ward',
    );
  });

  it.each([
    [5, 12, '"r [5-9]\\)|1[012]\\)"'],
    [1, 16, ''],
    [0, 0, ''],
    [8, 9, '"r [89]\\)"'],
    [3, 3, '"r 3\\)"'],
    [10, 16, '"1[0123456]\\)"'],
    [12, 5, ''],
  ])('tiers %i to %i → %s', (min, max, term) => {
    expect(tierTerm(min, max)).toBe(term);
  });

  it('rounds waystone bonuses and writes the state words', () => {
    const s = defaultSettings();
    s.waystone.itemQuantity = '27';
    s.waystone.itemRarity = '7';
    s.waystone.state = { corrupted: false, uncorrupted: true, delirious: true };
    expect(generate('waystone', s, ctx())).toBe('delir !corr "m q.*([2-9].|\\d..)%" "m rar.*.%"');
  });

  it('writes excluded waystone modifiers after one "!" and with the Italian alternate in both languages', () => {
    const s = defaultSettings();
    s.waystone.modifier.unwantedMods = [withValue(token(-1430091794), 25)];
    s.waystone.modifier.round10 = false;
    expect(generate('waystone', s, ctx('en'))).toBe('!"(2[5-9]|[3-9]\\d|\\d\\d\\d).*tra co"');
    expect(generate('waystone', s, ctx('both'))).toBe(
      '!"(2[5-9]|[3-9]\\d|\\d\\d\\d).*cold|(2[5-9]|[3-9]\\d|\\d\\d\\d).*fre"',
    );
  });

  it.each([
    [12, 'en', '"(1[2-8]) us"'],
    [12, 'it', '"(1[2-8]) u[st]"'],
    [9, 'en', '"(9|1[0-8]) us"'],
    [3, 'both', '"([3-9]|1[0-8]) u[st]"'],
    [0, 'en', ''],
    [19, 'en', ''],
  ] as const)('tablet uses %i in %s → %s', (n, language, term) => {
    expect(usesTerm(n, language)).toBe(term);
  });

  it('writes tablet rarity and types', () => {
    const s = defaultSettings();
    s.tablet.rarity.magic = true;
    s.tablet.type.breach = true;
    s.tablet.type.ritual = true;
    expect(generate('tablet', s, ctx('both'))).toBe('"y: m|: magico" "(eac|tual)"');
    s.tablet.type = {
      breach: true,
      delirium: true,
      irradiated: true,
      expedition: true,
      ritual: true,
      overseer: true,
    };
    s.tablet.rarity.normal = true;
    expect(generate('tablet', s, ctx())).toBe('');
  });

  it.each([
    ['!block, ward', '!block !ward'],
    ['  !!a  b,,c ', '!a !b !c'],
    ['', ''],
  ])('exclusion words of %j', (text, out) => {
    expect(exclusionWords(text)).toBe(out);
  });

  it('puts typed item values where the modifier wants them, in both languages', () => {
    const s = defaultSettings();
    s.item.base = { baseType: 'Rings', item: 'Iron Ring' };
    const mana = modifierKey('Rings', 'prefix', '+# to maximum Mana');
    const fire = modifierKey('Rings', 'suffix', '+#% to Fire Resistance');
    s.item.selected = { [mana]: true, [fire]: true };
    s.item.values = { [mana]: { '0': '80' }, [fire]: { '0': '12' } };
    expect(generate('item', s, ctx('en'))).toBe(
      '"[8-9]\\d\\(.* to maximum m|(1[2-9]|[2-3]\\d|4[0-5])\\(.*re res"',
    );
    s.item.matchAnyMod = false;
    expect(generate('item', s, ctx('both'))).toBe(
      '"[8-9]\\d\\(.* to maximum m|[8-9]\\d\\(.*imo" "(1[2-9]|[2-3]\\d|4[0-5])\\(.*re res|(1[2-9]|[2-3]\\d|4[0-5])\\(.*za al fuoco"',
    );
  });
});

describe('import', () => {
  it('recognises a vendor string and keeps an excluding term as custom text', () => {
    const { settings, result } = importString('vendor', '"re res|ld res" "!corr"', sources);
    const vendor = settings as AllSettings['vendor'];
    expect(vendor.groups).toHaveLength(1);
    expect(vendor.groups[0].conditions.map((c) => c.id)).toEqual([5, 6]);
    expect(vendor.resultSettings.customText).toBe('!"corr"');
    expect(result.count).toBe(2);
  });

  it.each([
    ['fi.+res', [5]],
    ['co.+res', [6]],
    ['li.+res', [7]],
    ['ch.+res', [8]],
    ['spiri', [21]],
    ['\\d.+life', [25]],
    ['o sp', [21]],
    ['ph.*da', [14]],
    ['ell.*ge$', [15]],
    ['\\d.+mana', [26]],
    ['\\d cfl.+da', [16]],
    ['resi', [5, 6, 7, 8]],
    ['(fi|ch) res', [5, 8]],
    ['(co|ld).+res', [6]],
    ['\\d (f|co).+da', [17, 18]],
    ['([23]0|15)% i.+mov', [11, 9, 12]],
    ['\\d+% i.+mov', [9, 10, 11, 12, 13]],
    ['o (all a|str|d)', [37, 38]],
  ])('the vendor alternative %s gives rows %j', (alt, rows) => {
    const { settings } = importString('vendor', `"${alt}"`, sources);
    expect((settings as AllSettings['vendor']).groups[0].conditions.map((c) => c.id)).toEqual(rows);
  });

  it('sets rarity and class filters once', () => {
    const { settings, result } = importString(
      'vendor',
      '"y: (r|m)" "s: (ri|am|be)" "y: r"',
      sources,
    );
    expect((settings as AllSettings['vendor']).filters).toEqual([0, 1, 40, 41, 42]);
    expect(result.count).toBe(6);
  });

  it('keeps unknown alternatives as free text with negative ids from -1 on every import', () => {
    for (let i = 0; i < 2; i++) {
      const { settings } = importString('waystone', '"tra co|zzz|yyy"', sources);
      const ids = (settings as AllSettings['waystone']).groups[0].conditions.map((c) => c.id);
      expect(ids).toEqual([-1430091794, -1, -2]);
    }
  });

  it('reads a generated excluded group as excluded, and the in-quote form too', () => {
    for (const text of ['!"tra co|ck sp"', '"!tra co|ck sp"']) {
      const { settings } = importString('waystone', text, sources);
      const w = settings as AllSettings['waystone'];
      expect(
        w.modifier.unwantedMods.map((c) => c.id),
        text,
      ).toEqual([-1430091794, 512338110]);
      expect(w.groups[0].conditions, text).toEqual([]);
    }
  });

  it('reads loose exclusions and the waystone state words', () => {
    const { settings, result } = importString('waystone', 'delir corr "xyz" !block !ward', sources);
    const w = settings as AllSettings['waystone'];
    expect(w.state).toEqual({ corrupted: true, uncorrupted: false, delirious: true });
    expect(w.resultSettings.excludeKeywords).toBe('block ward');
    expect(w.resultSettings.customText).toBe('"xyz"');
    expect(result).toEqual({ count: 2, leftover: '"xyz"' });
  });

  it('parses excluding quotes only where "!" starts a word', () => {
    expect(parseTerms('a!"b" !"c" "!d"').terms).toEqual([
      { text: 'b', exclude: false },
      { text: 'c', exclude: true },
      { text: 'd', exclude: true },
    ]);
  });
});

describe('generate(import(generate(s))) = generate(s)', () => {
  const cases: [Category, (s: AllSettings) => void][] = [
    [
      'vendor',
      (s) => {
        s.vendor.filters = [0, 2, 41, 47];
        s.vendor.groups = [
          { id: 0, conditions: [vendorRow(5), vendorRow(7)] },
          { id: 1, conditions: [vendorRow(25)] },
        ];
      },
    ],
    [
      'vendor',
      (s) => {
        s.vendor.groups = [
          { id: 0, conditions: [vendorRow(9), vendorRow(10), vendorRow(16), vendorRow(37)] },
        ];
        s.vendor.resultSettings.excludeKeywords = 'block';
      },
    ],
    [
      'waystone',
      (s) => {
        s.waystone.tier = { min: 5, max: 12 };
        s.waystone.groups = [
          { id: 0, conditions: [withValue(token(-1430091794), 30), freshCopy(token(512338110))] },
        ];
        s.waystone.modifier.unwantedMods = [
          freshCopy(token(-30155001)),
          withValue(token(-30155003), 15),
        ];
        s.waystone.state.delirious = true;
        s.waystone.state.corrupted = true;
        s.waystone.itemQuantity = '40';
      },
    ],
    [
      'waystone',
      (s) => {
        s.waystone.state.uncorrupted = true;
        s.waystone.modifier.unwantedMods = [freshCopy(token(90812202))];
      },
    ],
    [
      'tablet',
      (s) => {
        s.tablet.rarity.normal = true;
        s.tablet.type.delirium = true;
        s.tablet.type.overseer = true;
        s.tablet.modifier.usesRemaining = true;
        s.tablet.groups = [
          { id: 0, conditions: [withValue(token(700100), 7), freshCopy(token(700106))] },
        ];
      },
    ],
    [
      'relic',
      (s) => {
        s.relic.groups = [
          { id: 0, conditions: [withValue(relics.prefixes[0], 15)] },
          { id: 1, conditions: [freshCopy(relics.suffixes[0])] },
        ];
        s.relic.resultSettings.customText = '"abc"';
      },
    ],
    [
      'vendor',
      (s) => {
        s.vendor.filters = [1, 55];
        s.vendor.groups = [
          { id: 0, conditions: [vendorRow(37), vendorRow(38)] },
          { id: 1, conditions: [vendorRow(14), vendorRow(27)] },
        ];
      },
    ],
    [
      'waystone',
      (s) => {
        s.waystone.groups = [
          { id: 0, conditions: [freshCopy(token(-1430091794)), freshCopy(token(77103355))] },
          { id: 1, conditions: [withValue(token(401), 20)] },
        ];
        s.waystone.modifier.round10 = false;
        s.waystone.itemRarity = '35';
        s.waystone.rareMonsters = '12';
      },
    ],
    [
      'tablet',
      (s) => {
        s.tablet.rarity.magic = true;
        s.tablet.modifier.usesRemaining = true;
        s.tablet.modifier.numUsesRemaining = 12;
        s.tablet.type.breach = true;
        s.tablet.groups = [{ id: 0, conditions: [withValue(token(700105), 15)] }];
      },
    ],
    [
      'tablet',
      (s) => {
        s.tablet.modifier.usesRemaining = true;
        s.tablet.modifier.numUsesRemaining = 4;
      },
    ],
    [
      'relic',
      (s) => {
        const dodge = relics.suffixes.find((c) => c.id === 10)!;
        const maxHonour = relics.suffixes.find((c) => c.id === 30)!;
        s.relic.groups = [
          { id: 0, conditions: [withValue(dodge, 0.5), withValue(maxHonour, 3)] },
          { id: 1, conditions: [withValue(relics.prefixes[1], 20)] },
        ];
      },
    ],
    [
      'item',
      (s) => {
        s.item.resultSettings.customText = '"a b"';
        s.item.resultSettings.excludeKeywords = 'ward';
      },
    ],
  ];

  const languages = ['en', 'it', 'both'] as const;
  it.each(cases.flatMap((c, i) => languages.map((language) => [i, c[0], language, c[1]] as const)))(
    'case %i: %s in %s',
    (_, category, language, fill) => {
      const s = defaultSettings();
      fill(s);
      const first = generate(category, s, ctx(language));
      expect(first.length).toBeGreaterThan(0);
      const { settings } = importString(category, first, sources);
      const again = defaultSettings();
      (again as unknown as Record<string, unknown>)[category] = settings;
      expect(generate(category, again, ctx(language))).toBe(first);
      // What the builder wrote comes back as its options, not as custom text or free text (a
      // free-text condition is named by its own fragment).
      expect(settings.resultSettings.customText).toBe(s[category].resultSettings.customText);
      if ('groups' in settings)
        expect(
          settings.groups.flatMap((g) => g.conditions).filter((c) => c.name === c.regex),
        ).toEqual([]);
    },
  );

  it.each([
    ['vendor', '"y: r|: raro" "re res|za al fuoco"', 2],
    ['waystone', '"cold|fre|ed mov|movim"', 2],
    ['tablet', '"y: m|: magico" "(1[2-8]) u[st]"', 2],
  ] as const)('%s: %s is all options, in either language', (category, text, count) => {
    const { settings, result } = importString(category, text, sources);
    const groups = 'groups' in settings ? settings.groups : [];
    const free = groups.flatMap((g) => g.conditions).filter((c) => c.name === c.regex);
    expect([result.count, result.leftover, settings.resultSettings.customText, free]).toEqual([
      count,
      '',
      '',
      [],
    ]);
  });
});

describe('import of arbitrary pasted text', () => {
  // A fixed pseudo-random sequence, so a failure can be replayed.
  let seed = 12345;
  const next = () => (seed = (seed * 1103515245 + 12345) % 2 ** 31) / 2 ** 31;
  const alphabet = [
    '"',
    '!',
    '|',
    '(',
    ')',
    '[',
    ']',
    '\\',
    '.',
    '*',
    ' ',
    'r',
    'e',
    's',
    '5',
    '0',
    'y: ',
    'd',
    '%',
  ];
  const sample = () =>
    Array.from(
      { length: Math.floor(next() * 40) },
      () => alphabet[Math.floor(next() * alphabet.length)],
    ).join('');

  it('never throws and keeps what it did not recognise', () => {
    for (let i = 0; i < 3000; i++) {
      const text = sample();
      for (const category of ['vendor', 'waystone', 'tablet', 'relic', 'item'] as const) {
        const { settings, result } = importString(category, text, sources);
        expect(result.count).toBeGreaterThanOrEqual(0);
        const again = defaultSettings();
        (again as unknown as Record<string, unknown>)[category] = settings;
        expect(() => generate(category, again, ctx('both'))).not.toThrow();
      }
    }
  });
});

import { describe, expect, it } from 'vitest';
import { relicConditions, tokenToCondition } from './data';
import { conditionValue, displayName } from './display';

const relics = relicConditions();
const relic = (id: number) => [...relics.prefixes, ...relics.suffixes].find((c) => c.id === id)!;
const waystone = tokenToCondition(
  {
    id: 1,
    regex: 'tra co',
    rawText: 'Monsters deal (20-30)% of Damage as Extra Cold',
    generalizedText: '',
    options: { prefix: true, tags: [] },
  },
  true,
);

describe('conditionValue', () => {
  it.each([
    ['a whole minimum', waystone, '25', 25],
    ['an empty field', waystone, ' ', null],
    ['tenths where the values are whole', waystone, '7.5', undefined],
    ['hundredths', waystone, '0.05', undefined],
    ['a sign', waystone, '-5', undefined],
    ['tenths of a distance in tenths', relic(10), '0.5', 0.5],
    ['a comma for the point', relic(10), '0,5', 0.5],
    ['hundredths of a distance in tenths', relic(10), '0.05', undefined],
    ['a whole distance', relic(10), '1', 1],
  ])('%s', (_, condition, text, value) => {
    expect(conditionValue(condition, text)).toBe(value);
  });
});

describe('displayName', () => {
  it.each([
    ['a relic percentage takes its value in front', relic(0), '% increased maximum Life'],
    ['a relic with a fixed plus', relic(10), '+# metres to Dodge Roll distance'],
  ])('%s', (_, condition, name) => {
    expect(displayName(condition, 'relic')).toBe(name);
  });

  it('writes a rolled range inside a waystone line as one number mark', () => {
    expect(displayName(waystone, 'waystone')).toBe('Monsters deal #% of Damage as Extra Cold');
  });
});

import { describe, expect, it } from 'vitest';
import { readFileSync } from 'node:fs';
import { TOKEN_FILES, tokenFaults } from '../../../scripts/check-tokens.mjs';

const token = (id: number, regex: string, rawText: string) => ({ id, regex, rawText });

describe('tokenFaults', () => {
  it('finds nothing wrong with the shipped waystone and tablet tokens', () => {
    for (const file of TOKEN_FILES)
      expect(tokenFaults(JSON.parse(readFileSync(file, 'utf8')).tokens), file).toEqual([]);
  });

  it('names a fragment that misses its own text, and one that finds another token', () => {
    expect(
      tokenFaults([
        token(1, 'r pois', 'Monsters Poison on Hit'),
        token(2, 'ed r', '(10-20)% increased Rarity of Items found in your Maps'),
        token(
          3,
          'ack m',
          'Your Maps contain an additional Breach\nBreach Monsters have 10% increased Rarity',
        ),
        token(4, 'acks$', 'Monsters have 5 additional Rare Monster Packs'),
        token(5, '(', 'Broken'),
      ]),
    ).toEqual([
      '1: "r pois" misses its own text',
      '2: "ed r" also finds 3 (Your Maps contain an additional Breach\nBreach Monsters have 10% increased Rarity)',
      '3: "ack m" misses its own text',
      '5: "(" is no pattern',
    ]);
  });
});

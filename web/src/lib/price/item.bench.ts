// Reading copied texts of growing size built to defeat a rescanning reader (openers that are
// never closed), each against one plain pass over the same text: the ratio stays flat when the
// reader is linear.
//   npx vitest bench --run src/lib/price/item.bench.ts
import { bench, describe } from 'vitest';
import { normaliseStat, parseItem } from './item';

function onePass(text: string): number {
  let sum = 0;
  for (let i = 0; i < text.length; i++) sum += text.charCodeAt(i);
  return sum;
}

for (const units of [15_000, 30_000, 60_000]) {
  for (const opener of ['(', '[a|']) {
    const text = `Rarity: Rare\nName\nBase\n--------\na ${opener.repeat(units / opener.length)}`;
    describe(`${units.toLocaleString('en')} characters of "${opener}"`, () => {
      bench('parse and normal forms', () => {
        for (const mod of parseItem(text).mods) normaliseStat(mod.text);
      });
      bench('baseline: one pass over the text', () => {
        onePass(text);
      });
    });
  }
}

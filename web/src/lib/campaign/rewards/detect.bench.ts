// The reward detector on one log line of growing size built to defeat a rescanning pattern
// ("+20" repeated), against one plain pass over the same line: the ratio stays flat when the
// detector is linear.
//   npx vitest bench --run src/lib/campaign/rewards/detect.bench.ts
import { bench, describe } from 'vitest';
import { detect, newScanContext } from './detect';

function onePass(text: string): number {
  let sum = 0;
  for (let i = 0; i < text.length; i++) sum += text.charCodeAt(i);
  return sum;
}

for (const units of [5_000, 10_000, 20_000]) {
  const line = `2026/12/30 10:00:05 1 abc [INFO Client 7] : You have received ${'+20'.repeat(units)}`;
  describe(`a reward line of ${units.toLocaleString('en')} "+20"`, () => {
    bench('detect', () => {
      detect([line], 0, new Set(), newScanContext());
    });
    bench('baseline: one pass over the line', () => {
      onePass(line);
    });
  });
}

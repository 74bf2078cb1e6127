// Checks the waystone and tablet modifier files: each token's English fragment must find the
// token's own text and no other token's, or a search for it (or against it) finds the wrong
// items. Run by the build, the checks and the unit tests.
import { readFileSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';

const root = join(dirname(fileURLToPath(import.meta.url)), '..');
export const TOKEN_FILES = ['Waystone', 'Tablet'].map((kind) =>
  join(root, `static/generated/Generated.${kind}.min.json`),
);

/** The lines of a token as an item shows them: each rolled range at its low end. */
function shownLines(rawText) {
  return rawText.split('\n').map((line) => line.replace(/\(([+-]?\d+)-[+-]?\d+\)/g, '$1'));
}

/** What is wrong with a list of tokens, one text per fault; empty when nothing is. */
export function tokenFaults(tokens) {
  const faults = [];
  const shown = tokens.map((t) => shownLines(t.rawText));
  tokens.forEach((token, i) => {
    let pattern;
    try {
      pattern = new RegExp(token.regex, 'i');
    } catch {
      faults.push(`${token.id}: "${token.regex}" is no pattern`);
      return;
    }
    const finds = (lines) => lines.some((line) => pattern.test(line));
    if (!finds(shown[i])) faults.push(`${token.id}: "${token.regex}" misses its own text`);
    tokens.forEach((other, j) => {
      if (j !== i && finds(shown[j]))
        faults.push(`${token.id}: "${token.regex}" also finds ${other.id} (${other.rawText})`);
    });
  });
  return faults;
}

if (process.argv[1] === fileURLToPath(import.meta.url)) {
  const faults = TOKEN_FILES.flatMap((file) =>
    tokenFaults(JSON.parse(readFileSync(file, 'utf8')).tokens).map((f) => `${file}: ${f}`),
  );
  if (faults.length) {
    console.error(faults.join('\n'));
    process.exit(1);
  }
}

import { test } from 'node:test';
import assert from 'node:assert/strict';
import { existsSync } from 'node:fs';
import { fileURLToPath } from 'node:url';

const binary = fileURLToPath(new URL('../../build/wickmere', import.meta.url));

test('the program is built', () => {
  assert.ok(existsSync(binary), `${binary} is missing: run the build first`);
});

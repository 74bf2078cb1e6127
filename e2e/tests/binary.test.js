import { test } from 'node:test';
import assert from 'node:assert/strict';
import { existsSync } from 'node:fs';
import { binary } from '../lib/harness.js';

test('the program is built', () => {
  assert.ok(existsSync(binary), `${binary} is missing: run the build first`);
});

// The program a user runs, as the build leaves it, and the way `make run` starts it.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { execFile } from 'node:child_process';
import { existsSync, readFileSync } from 'node:fs';
import { join } from 'node:path';
import { promisify } from 'node:util';
import { binary, faultBinary, repo } from '../lib/harness.js';

const run = promisify(execFile);

test('the program is built', () => {
  assert.ok(existsSync(binary), `${binary} is missing: run the build first`);
});

test('the program has no fault-injection switch; the test build has it', () => {
  assert.ok(!readFileSync(binary).includes('WICKMERE_TEST_FAULT'), binary);
  assert.ok(readFileSync(faultBinary).includes('WICKMERE_TEST_FAULT'), faultBinary);
});

test('the program carries a link to its debug information, not the information', async () => {
  const { stdout } = await run('readelf', ['-S', '--wide', binary]);
  assert.doesNotMatch(stdout, /\.debug_info/);
  assert.match(stdout, /\.gnu_debuglink/);
  assert.ok(existsSync(`${binary}.debug`), `${binary}.debug`);
});

test('without a display, the run command names the virtual display and how to stop it', async () => {
  const env = { ...process.env };
  delete env.DISPLAY;
  const { stdout, stderr } = await run(
    join(repo, 'tools', 'with-display.sh'),
    ['--announce', 'sh', '-c', 'echo "$DISPLAY"'],
    { env, timeout: 30_000 },
  );
  const display = stdout.trim();
  assert.match(display, /^:\d+$/);
  assert.ok(stderr.includes(`virtual display ${display} `), stderr);
  assert.match(stderr, /Ctrl\+C/);
  assert.match(stderr, /kill \d+/);
});

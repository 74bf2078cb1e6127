// A fault while the application context is built: exit code 101 and the crash log.
import { test, after } from 'node:test';
import assert from 'node:assert/strict';
import { existsSync, readFileSync, mkdirSync } from 'node:fs';
import { join } from 'node:path';
import { cleanup, crashFile, exitOf, faultBinary, launch, makeFolders } from '../lib/harness.js';

after(cleanup);

const cases = [
  ['APPDATA unset: the log goes under XDG_CONFIG_HOME', false],
  ['APPDATA set: the log goes under APPDATA', true],
];

for (const [name, withAppdata] of cases) {
  test(`a context fault ends with 101 (${name})`, { timeout: 60_000 }, async () => {
    const folders = makeFolders();
    const appdata = withAppdata ? join(folders.root, 'roaming') : undefined;
    if (appdata) mkdirSync(appdata);
    const proc = launch(folders, {
      program: faultBinary,
      env: { WICKMERE_TEST_FAULT: 'context', APPDATA: appdata },
    });
    const result = await exitOf(proc, 20_000);
    assert.equal(result.code, 101, result.stderr);
    const file = crashFile(folders, appdata);
    assert.ok(existsSync(file), `${file} exists`);
    const text = readFileSync(file, 'utf8');
    assert.ok(text.length > 0, 'the crash log holds the fault');
    assert.ok(result.stderr.includes(`Tallowmark crashed: ${text}`), result.stderr);
    if (appdata)
      assert.ok(!existsSync(crashFile(folders)), 'nothing is written under XDG_CONFIG_HOME');
  });
}

// The engine's own fault handlers come after the hook and have no stack of their own; the
// hook goes back in front of them once the engine has started.
for (const [name, fault] of [
  ['a stack overflow on the main thread', 'overflow'],
  ['a bad pointer on another thread', 'thread-segv'],
  // A pool thread's own signal stack lets the hook run although its stack is used up.
  ['a stack overflow on a thread of the blocking pool', 'pool-overflow'],
]) {
  test(`${name} after the web engine has started reaches the crash log`, { timeout: 60_000 }, async () => {
    const folders = makeFolders();
    const proc = launch(folders, { program: faultBinary, env: { WICKMERE_TEST_FAULT: fault } });
    const result = await exitOf(proc, 30_000);
    assert.equal(result.signal, 'SIGSEGV', `${result.code} ${result.stderr}`);
    const file = crashFile(folders);
    assert.ok(existsSync(file), `${file} exists`);
    const text = readFileSync(file, 'utf8');
    assert.match(text, /^fatal signal SIGSEGV/);
    assert.ok(result.stderr.includes(`Tallowmark crashed: ${text}`), result.stderr);
  });
}

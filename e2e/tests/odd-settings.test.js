// A settings file that is not a file: the program still starts and shows its window.
import { test, after } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdirSync, readdirSync, symlinkSync } from 'node:fs';
import { dirname } from 'node:path';
import { cleanup, launch, makeFolders, settingsFile, waitForWindow } from '../lib/harness.js';

after(cleanup);

const cases = [
  ['a named pipe', (file) => execFileSync('mkfifo', [file])],
  ['a link to an endless device', (file) => symlinkSync('/dev/zero', file)],
];

for (const [name, make] of cases) {
  test(`settings.json as ${name} is set aside and the window appears`, { timeout: 60_000 }, async () => {
    const folders = makeFolders();
    const file = settingsFile(folders);
    mkdirSync(dirname(file), { recursive: true });
    make(file);
    const proc = launch(folders);
    await waitForWindow(proc.pid, 'Wickmere', 30_000);
    const aside = readdirSync(dirname(file)).filter((f) => f.startsWith('settings.unreadable-'));
    assert.equal(aside.length, 1, readdirSync(dirname(file)).join(', '));
  });
}

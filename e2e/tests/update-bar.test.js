// The update bar on the real program: the check at start offers the signed release of a
// loopback feed, and Install puts it over the program and restarts into it.
import { test, after } from 'node:test';
import assert from 'node:assert/strict';
import { copyFileSync, chmodSync, mkdirSync, readFileSync, readlinkSync } from 'node:fs';
import { join } from 'node:path';
import { App, faultBinary as binary, cleanup, onboardedFolders, waitFor, waitForWindow } from '../lib/harness.js';
import { startFeed, testKey } from '../lib/update-feed.js';

after(cleanup);

test(
  'the update bar offers the release and Install restarts into it',
  { timeout: 180_000 },
  async () => {
    const folders = onboardedFolders();
    const exe = join(folders.home, 'bin', 'wickmere');
    mkdirSync(join(folders.home, 'bin'));
    copyFileSync(binary, exe);
    chmodSync(exe, 0o755);
    const release = Buffer.concat([
      readFileSync(binary),
      Buffer.from('\nwickmere e2e bar release\n'),
    ]);
    const feed = await startFeed({ version: '1.0.13', release, key: testKey() });
    after(() => feed.server.close());

    const app = await App.start({ folders, mode: 'target', program: exe, env: feed.env });
    await waitFor(
      () => app.exec(() => document.querySelector('.update-new .update-title')?.textContent ?? ''),
      { timeout: 30_000, what: 'the update bar' },
    ).then((title) => assert.match(title, /1\.0\.13/));
    const pid = app.proc.pid;
    await app.exec(() => document.querySelector('.update-new .update-btn-main').click());
    // The page installs, then asks for the restart: the same process runs the new file.
    await waitFor(
      () => readlinkSync(`/proc/${pid}/exe`) === exe && readFileSync(exe).equals(release),
      {
        timeout: 120_000,
        what: 'the restart into the installed file',
      },
    );
    await waitForWindow(pid);
    await app.close();
  },
);

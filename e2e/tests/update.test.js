// Self-update on the real program: a copy of it finds a signed release on a loopback HTTPS
// feed, installs it over its own file and restarts into the new file.
import { test, after } from 'node:test';
import assert from 'node:assert/strict';
import { copyFileSync, chmodSync, mkdirSync, readFileSync, readlinkSync } from 'node:fs';
import { join } from 'node:path';
import { App, faultBinary as binary, cleanup, makeFolders, waitFor, waitForWindow } from '../lib/harness.js';
import { startFeed, testKey } from '../lib/update-feed.js';

after(cleanup);

test('an update is installed over the program and the restart runs the new file', { timeout: 180_000 }, async () => {
  const folders = makeFolders();
  const exe = join(folders.home, 'bin', 'wickmere');
  mkdirSync(join(folders.home, 'bin'));
  copyFileSync(binary, exe);
  chmodSync(exe, 0o755);
  // Still a program that runs: the same one with bytes appended.
  const release = Buffer.concat([readFileSync(binary), Buffer.from('\nwickmere e2e release\n')]);
  const feed = await startFeed({ version: 'v1.0.13', release, key: testKey() });
  after(() => feed.server.close());

  const app = await App.start({ folders, mode: 'target', program: exe, env: feed.env });
  await app.browser.setTimeout({ script: 150_000 });
  const offer = await app.call('plugin:updater|check', { timeout: 15000 });
  assert.equal(offer.version, '1.0.13');
  assert.equal(offer.currentVersion, '1.0.12');
  assert.deepEqual(
    await app.ipc('plugin:updater|download_and_install', {
      rid: offer.rid,
      onEvent: { __channel__: 1 },
      timeout: 600000,
    }),
    { ok: null },
  );
  assert.ok(readFileSync(exe).equals(release), 'the new file is in place');

  const pid = app.proc.pid;
  assert.equal(readlinkSync(`/proc/${pid}/exe`), `${exe} (deleted)`);
  await app.ipc('plugin:process|restart').catch(() => {});
  // The same process now runs the new file, and shows its main window again.
  await waitFor(() => readlinkSync(`/proc/${pid}/exe`) === exe, {
    timeout: 30_000,
    what: 'the restart to run the installed file',
  });
  await waitForWindow(pid);
  await app.close();
});

// The signature binds the file to one release: a file signed for another version or platform,
// or with the signature form that names no release, is not installed, and neither is a signed
// file that is no program for this platform. The program's file stays as it was each time.
test('a signed file of another release, or no program at all, is refused', { timeout: 180_000 }, async () => {
  const folders = makeFolders();
  const exe = join(folders.home, 'bin', 'wickmere');
  mkdirSync(join(folders.home, 'bin'));
  copyFileSync(binary, exe);
  chmodSync(exe, 0o755);
  const before = readFileSync(exe);
  const older = Buffer.concat([before, Buffer.from('\nwickmere e2e older release\n')]);
  const key = testKey();
  const feed = await startFeed({ version: '99.0.0', release: older, key, signed: { version: '1.0.11' } });
  after(() => feed.server.close());

  const app = await App.start({ folders, mode: 'target', program: exe, env: feed.env });
  await app.browser.setTimeout({ script: 150_000 });
  const cases = [
    ['an older release served as a newer one', { release: older, signed: { version: '1.0.11' } }, /version/],
    ['a release for another platform', { release: older, signed: { platform: 'windows-x86_64' } }, /platform/],
    [
      'a signature that names no release',
      { release: older, signed: { trusted: 'timestamp:1767139200\tfile:wickmere' } },
      /version/,
    ],
    ['a signed empty file', { release: Buffer.alloc(0) }, /program/],
    ['a signed text file', { release: Buffer.from('#!/bin/sh\necho hi\n') }, /program/],
  ];
  for (const [name, offer, why] of cases) {
    feed.offer({ version: '99.0.0', ...offer });
    const found = await app.call('plugin:updater|check', { timeout: 15000 });
    assert.equal(found.version, '99.0.0', name);
    const answer = await app.ipc('plugin:updater|download_and_install', {
      rid: found.rid,
      onEvent: { __channel__: 1 },
      timeout: 600000,
    });
    assert.match(answer.error ?? '', /^the update was not installed: /, `${name}: ${JSON.stringify(answer)}`);
    assert.match(answer.error, why, name);
    assert.ok(readFileSync(exe).equals(before), `${name}: the program's file is as it was`);
    await app.ipc('plugin:resources|close', { rid: found.rid });
  }
  assert.deepEqual(await app.ipc('update_supported'), { ok: true });
  await app.close();
});

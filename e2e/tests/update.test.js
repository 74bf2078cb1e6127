// Self-update on the real program: a copy of it finds a signed release on a loopback HTTPS
// feed, installs it over its own file and restarts into the new file.
import { test, after } from 'node:test';
import assert from 'node:assert/strict';
import { createServer } from 'node:https';
import { generateKeyPairSync, randomBytes, sign } from 'node:crypto';
import { copyFileSync, chmodSync, mkdirSync, readFileSync, readlinkSync } from 'node:fs';
import { join } from 'node:path';
import { App, faultBinary as binary, cleanup, makeFolders, repo, waitFor, waitForWindow } from '../lib/harness.js';

after(cleanup);

const certs = join(repo, 'tests', 'data', 'updater');

// A signing key of this test, in the release signing tool's text forms.
function testKey() {
  const { publicKey, privateKey } = generateKeyPairSync('ed25519');
  const raw = Buffer.from(publicKey.export({ format: 'jwk' }).x, 'base64url');
  const id = randomBytes(8);
  const b64 = (b) => Buffer.from(b).toString('base64');
  const record = (bytes) => b64(Buffer.concat([Buffer.from('Ed'), id, bytes]));
  return {
    setting: b64(`untrusted comment: e2e key\n${record(raw)}\n`),
    sign(data) {
      const signature = sign(null, data, privateKey);
      const trusted = 'timestamp:1767139200\tfile:wickmere';
      const global = sign(null, Buffer.concat([signature, Buffer.from(trusted)]), privateKey);
      return b64(
        `untrusted comment: e2e signature\n${record(signature)}\ntrusted comment: ${trusted}\n${b64(global)}\n`,
      );
    },
  };
}

test('an update is installed over the program and the restart runs the new file', { timeout: 180_000 }, async () => {
  const folders = makeFolders();
  const exe = join(folders.home, 'bin', 'wickmere');
  mkdirSync(join(folders.home, 'bin'));
  copyFileSync(binary, exe);
  chmodSync(exe, 0o755);
  // Still a program that runs: the same one with bytes appended.
  const release = Buffer.concat([readFileSync(binary), Buffer.from('\nwickmere e2e release\n')]);
  const key = testKey();

  const server = createServer({
    cert: readFileSync(join(certs, 'server.pem')),
    key: readFileSync(join(certs, 'server.key')),
  });
  server.on('request', (req, res) => {
    const base = `https://127.0.0.1:${server.address().port}`;
    if (req.url === '/feed') {
      res.setHeader('Content-Type', 'application/json');
      res.end(JSON.stringify({ version: 'v1.0.13', url: `${base}/wickmere`, signature: key.sign(release) }));
    } else if (req.url === '/wickmere') {
      res.setHeader('Content-Length', release.length);
      res.end(release);
    } else {
      res.statusCode = 404;
      res.end();
    }
  });
  await new Promise((r) => server.listen(0, '127.0.0.1', r));
  after(() => server.close());

  const app = await App.start({
    folders,
    mode: 'target',
    program: exe,
    env: {
      WICKMERE_TEST_UPDATER_ENDPOINT: `https://127.0.0.1:${server.address().port}/feed`,
      WICKMERE_TEST_UPDATER_CA: join(certs, 'ca.pem'),
      WICKMERE_TEST_UPDATER_PUBKEY: key.setting,
    },
  });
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

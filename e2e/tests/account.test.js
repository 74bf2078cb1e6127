// The account link on the real program: a device-code sign-in against a loopback account site,
// the session kept in the desktop keyring across a restart, a game-interface call with the
// token the site hands out, and a sign-out that ends all of it. No view calls these commands,
// so the test speaks to them through the command channel.
import { test, after } from 'node:test';
import assert from 'node:assert/strict';
import { createServer } from 'node:http';
import { randomBytes } from 'node:crypto';
import { readFileSync, readdirSync, lstatSync, existsSync } from 'node:fs';
import { join } from 'node:path';
import { App, cleanup, crashFile, faultBinary, onboardedFolders } from '../lib/harness.js';
import { startKeyring } from '../lib/keyring.js';

after(cleanup);

const SITE_TOKEN = `site-${randomBytes(12).toString('hex')}`;
const GAME_TOKEN = `game-${randomBytes(12).toString('hex')}`;
const GAME_UA = 'OAuth wickmere-e2e/1.0 (contact: e2e@example.invalid)';

function listen(handler) {
  const seen = [];
  const server = createServer((req, res) => {
    let body = '';
    req.on('data', (c) => (body += c));
    req.on('end', () => {
      const entry = {
        method: req.method,
        url: req.url,
        body,
        authorization: req.headers.authorization,
        ua: req.headers['user-agent'],
      };
      seen.push(entry);
      const json = (status, value) => {
        res.writeHead(status, { 'content-type': 'application/json' });
        res.end(JSON.stringify(value));
      };
      handler(entry, json, res);
    });
  });
  return new Promise((resolve) =>
    server.listen(0, '127.0.0.1', () => resolve({ server, seen, port: server.address().port })),
  );
}

// The account site: the first poll is still pending, the second grants the session.
function siteFake() {
  let polls = 0;
  let signedIn = true;
  const bearer = (e) => signedIn && e.authorization === `Bearer ${SITE_TOKEN}`;
  return listen((e, json) => {
    if (e.method === 'POST' && e.url === '/api/auth/device/code')
      return json(200, {
        device_code: 'dev-e2e-1',
        user_code: 'WICK-MERE',
        verification_uri: 'https://site.example.invalid/device',
        interval: 5,
        expires_in: 900,
      });
    if (e.method === 'POST' && e.url === '/api/auth/device/token')
      return ++polls === 1
        ? json(400, { error: 'authorization_pending' })
        : json(200, { access_token: SITE_TOKEN, token_type: 'Bearer' });
    if (e.url === '/api/auth/get-session')
      return bearer(e) ? json(200, { user: { name: 'Ember Warden' } }) : json(401, {});
    if (e.url === '/api/app/poe-token')
      return bearer(e)
        ? json(200, {
            linked: true,
            expired: false,
            accessToken: GAME_TOKEN,
            expiresAt: '2027-01-01T00:00:00Z',
            uuid: 'c0ffee00-0000-4000-8000-000000000001',
            name: 'EmberWarden#1234',
            userAgent: GAME_UA,
          })
        : json(401, {});
    if (e.method === 'POST' && e.url === '/api/auth/sign-out') {
      signedIn = false;
      return json(200, {});
    }
    json(404, {});
  });
}

// The game's account interface: the player's leagues for the right token.
function gameFake() {
  return listen((e, json) => {
    if (e.url === '/account/leagues' && e.authorization === `Bearer ${GAME_TOKEN}`)
      return json(200, { leagues: [{ id: 'Standard' }, { id: 'Dawn of Embers' }] });
    json(401, { error: { code: 8, message: 'Unauthorized' } });
  });
}

// Every file under the folder whose bytes hold the text.
function filesHolding(root, text) {
  const found = [];
  const walk = (dir) => {
    for (const name of readdirSync(dir)) {
      const path = join(dir, name);
      const stat = lstatSync(path);
      if (stat.isDirectory()) walk(path);
      else if (stat.isFile() && readFileSync(path).includes(text)) found.push(path);
    }
  };
  walk(root);
  return found;
}

test(
  'links by device code, keeps the sign-in in the keyring across a restart, and signs out',
  {
    timeout: 180_000,
  },
  async () => {
    const folders = onboardedFolders();
    const keyring = await startKeyring(folders);
    const site = await siteFake();
    const game = await gameFake();
    const runs = [];
    try {
      const env = {
        ...keyring.env,
        TALLOWMARK_SITE_URL: `http://127.0.0.1:${site.port}`,
        // The game interface can be pointed at a loopback server only in the test build.
        WICKMERE_TEST_GAME_URL: `http://127.0.0.1:${game.port}`,
      };
      const app = await App.start({ folders, mode: 'target', program: faultBinary, env });
      runs.push(app.proc);

      assert.deepEqual(await app.call('account_begin_link'), {
        device_code: 'dev-e2e-1',
        user_code: 'WICK-MERE',
        verification_uri: 'https://site.example.invalid/device',
        verification_uri_complete: null,
        expires_in: 900,
        interval: 5,
      });
      const poll = () => app.call('account_poll_link', { deviceCode: 'dev-e2e-1' });
      assert.deepEqual(await poll(), { status: 'pending', name: null });
      assert.deepEqual(await poll(), { status: 'linked', name: 'Ember Warden' });
      const token = site.seen.find((s) => s.url === '/api/auth/device/token');
      assert.deepEqual(JSON.parse(token.body), {
        client_id: 'tallowmark-app',
        device_code: 'dev-e2e-1',
        grant_type: 'urn:ietf:params:oauth:grant-type:device_code',
      });
      assert.equal(token.ua, 'Tallowmark/1.0.12');
      assert.equal(await keyring.lookup('tallowmark-account', 'site-session'), SITE_TOKEN);

      await app.restart();
      runs.push(app.proc);
      assert.deepEqual(await app.call('account_status'), {
        linked: true,
        name: 'Ember Warden',
        poe_linked: true,
        poe_expired: false,
        poe_name: 'EmberWarden#1234',
      });

      const leagues = await app.call('addons_poe_leagues');
      assert.equal(leagues.status, 200);
      assert.deepEqual(JSON.parse(leagues.body), {
        leagues: [{ id: 'Standard' }, { id: 'Dawn of Embers' }],
      });
      assert.equal(leagues.retry_after, null);
      assert.equal(game.seen.length, 1);
      assert.equal(game.seen[0].authorization, `Bearer ${GAME_TOKEN}`);
      assert.equal(game.seen[0].ua, GAME_UA);

      assert.deepEqual(await app.ipc('account_unlink'), { ok: null });
      const signOut = site.seen.filter((s) => s.url === '/api/auth/sign-out');
      assert.equal(signOut.length, 1);
      assert.equal(signOut[0].authorization, `Bearer ${SITE_TOKEN}`);
      assert.equal(await keyring.lookup('tallowmark-account', 'site-session'), null);

      assert.deepEqual(await app.call('account_status'), {
        linked: false,
        name: null,
        poe_linked: false,
        poe_expired: false,
        poe_name: null,
      });
      const after = await app.ipc('addons_poe_leagues');
      assert.match(after.error ?? '', /^not_linked: /);
      assert.equal(game.seen.length, 1, 'the game interface is not asked after the sign-out');
      await app.close();

      for (const secret of [SITE_TOKEN, GAME_TOKEN]) {
        assert.deepEqual(filesHolding(folders.root, secret), [], 'no file holds a token');
        for (const proc of runs) {
          const { stdout, stderr } = proc.output();
          assert.ok(
            !stdout.includes(secret) && !stderr.includes(secret),
            'no output shows a token',
          );
        }
        const crash = crashFile(folders);
        if (existsSync(crash)) assert.ok(!readFileSync(crash, 'utf8').includes(secret));
      }
    } finally {
      await keyring.stop();
      site.server.close();
      game.server.close();
    }
  },
);

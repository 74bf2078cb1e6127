// A signed release feed on loopback HTTPS for the updater tests: a key pair of the test in the
// release signing tool's text forms, and a server that offers one release.
import { createServer } from 'node:https';
import { generateKeyPairSync, randomBytes, sign } from 'node:crypto';
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { repo } from './harness.js';

const certs = join(repo, 'tests', 'data', 'updater');

export function testKey() {
  const { publicKey, privateKey } = generateKeyPairSync('ed25519');
  const raw = Buffer.from(publicKey.export({ format: 'jwk' }).x, 'base64url');
  const id = randomBytes(8);
  const b64 = (b) => Buffer.from(b).toString('base64');
  const record = (bytes) => b64(Buffer.concat([Buffer.from('Ed'), id, bytes]));
  return {
    setting: b64(`untrusted comment: e2e key\n${record(raw)}\n`),
    // The release signing names the release in the trusted comment: its version and the
    // platform key of the build it is for.
    sign(data, { version, platform = 'linux-x86_64', trusted } = {}) {
      const signature = sign(null, data, privateKey);
      trusted ??= `timestamp:1767139200\tversion:${version} platform:${platform}`;
      const global = sign(null, Buffer.concat([signature, Buffer.from(trusted)]), privateKey);
      return b64(
        `untrusted comment: e2e signature\n${record(signature)}\ntrusted comment: ${trusted}\n${b64(global)}\n`,
      );
    },
  };
}

// Serves `release` as `version`, signed with `key` for that version (or as `signed` says:
// { version, platform, trusted }); `feed` replaces the feed's text whole. Resolves with the
// settings that point a program at it, the server, which the caller closes, and `offer`,
// which serves other options from then on.
export async function startFeed(options) {
  let { version, release, key, signed = {}, feed } = options;
  const server = createServer({
    cert: readFileSync(join(certs, 'server.pem')),
    key: readFileSync(join(certs, 'server.key')),
  });
  server.on('request', (req, res) => {
    const base = `https://127.0.0.1:${server.address().port}`;
    if (req.url === '/feed') {
      res.setHeader('Content-Type', 'application/json');
      const named = { version: version.replace(/^v/, ''), ...signed };
      res.end(
        feed ??
          JSON.stringify({ version, url: `${base}/wickmere`, signature: key.sign(release, named) }),
      );
    } else if (req.url === '/wickmere') {
      res.setHeader('Content-Length', release.length);
      res.end(release);
    } else {
      res.statusCode = 404;
      res.end();
    }
  });
  await new Promise((r) => server.listen(0, '127.0.0.1', r));
  return {
    server,
    offer(next) {
      ({ version, release, signed = {}, feed } = { key, ...next });
    },
    env: {
      WICKMERE_TEST_UPDATER_ENDPOINT: `https://127.0.0.1:${server.address().port}/feed`,
      WICKMERE_TEST_UPDATER_CA: join(certs, 'ca.pem'),
      WICKMERE_TEST_UPDATER_PUBKEY: key.setting,
    },
  };
}

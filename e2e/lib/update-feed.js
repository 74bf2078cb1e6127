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

// Serves `release` as `version`, signed with `key`; resolves with the settings that point a
// program at it and the server, which the caller closes.
export async function startFeed({ version, release, key }) {
  const server = createServer({
    cert: readFileSync(join(certs, 'server.pem')),
    key: readFileSync(join(certs, 'server.key')),
  });
  server.on('request', (req, res) => {
    const base = `https://127.0.0.1:${server.address().port}`;
    if (req.url === '/feed') {
      res.setHeader('Content-Type', 'application/json');
      res.end(JSON.stringify({ version, url: `${base}/wickmere`, signature: key.sign(release) }));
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
    env: {
      WICKMERE_TEST_UPDATER_ENDPOINT: `https://127.0.0.1:${server.address().port}/feed`,
      WICKMERE_TEST_UPDATER_CA: join(certs, 'ca.pem'),
      WICKMERE_TEST_UPDATER_PUBKEY: key.setting,
    },
  };
}

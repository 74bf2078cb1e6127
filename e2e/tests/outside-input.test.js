// Hostile answers from outside on the real program: JSON nested far deeper than any real
// answer, from the page, the trade site and the update feed, is refused with each command's
// own error, and the program stays up and answers.
import { test, after } from 'node:test';
import assert from 'node:assert/strict';
import { createServer } from 'node:http';
import { App, cleanup, faultBinary, onboardedFolders } from '../lib/harness.js';
import { startFeed, testKey } from '../lib/update-feed.js';

after(cleanup);

const nested = (levels) => '['.repeat(levels) + ']'.repeat(levels);

// A trade site whose stat list is 50,000 arrays deep; the other lists are ordinary.
function deepTrade() {
  const server = createServer((req, res) => {
    res.writeHead(200, { 'content-type': 'application/json' });
    if (req.url === '/api/trade2/data/stats') return res.end(nested(50_000));
    res.end(JSON.stringify({ result: [] }));
  });
  return new Promise((resolve) =>
    server.listen(0, '127.0.0.1', () => resolve({ server, port: server.address().port })),
  );
}

test('deep JSON from the page, the trade site and the update feed is refused', { timeout: 120_000 }, async () => {
  const trade = await deepTrade();
  after(() => trade.server.close());
  // One member of the feed 50,000 arrays deep, well under the feed's size limit.
  const feed = await startFeed({
    version: '1.0.13',
    release: Buffer.from('unused'),
    key: testKey(),
    feed: `{"version":"1.0.13","url":"https://127.0.0.1/x","signature":"x","extra":${nested(50_000)}}`,
  });
  after(() => feed.server.close());

  const app = await App.start({
    folders: onboardedFolders(),
    program: faultBinary,
    env: { ...feed.env, WICKMERE_TEST_TRADE_URL: `http://127.0.0.1:${trade.port}/` },
  });
  const alive = async () => assert.deepEqual(await app.ipc('update_supported'), { ok: true });

  const search = await app.ipc('price_check_search', {
    league: 'Standard',
    queryJson: nested(100_000),
  });
  assert.match(search.error ?? '', /^Query JSON non valida: .*256/, JSON.stringify(search));
  await alive();

  const stats = await app.ipc('price_check_data', { kind: 'stats' });
  assert.match(stats.error ?? '', /^Risposta del trade illeggibile: .*256/, JSON.stringify(stats));
  await alive();

  const check = await app.ipc('plugin:updater|check', { timeout: 15000 });
  assert.match(check.error ?? '', /256/, JSON.stringify(check));
  await alive();
  await app.close();
});

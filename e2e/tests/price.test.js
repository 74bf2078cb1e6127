// The price check on the real program: an item put on the X clipboard is read by the host,
// searched against a loopback trade service and shown in the price tab.
import { test, after } from 'node:test';
import assert from 'node:assert/strict';
import { execFile, spawn } from 'node:child_process';
import { promisify } from 'node:util';
import { createServer } from 'node:http';
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { App, cleanup, faultBinary, onboardedFolders, repo, waitFor } from '../lib/harness.js';

after(cleanup);

const run = promisify(execFile);

const ITEM = `Item Class: Rings
Rarity: Rare
Doom Loop
Sapphire Ring
--------
Item Level: 79
--------
+62 to maximum Life
+35% to Fire Resistance`;

const shipped = (name) => readFileSync(join(repo, 'web', 'static', 'data', name), 'utf8');

// The trade service's endpoints the program calls, answering fixed data; it records each call.
function tradeFake() {
  const seen = [];
  const server = createServer((req, res) => {
    let body = '';
    req.on('data', (c) => (body += c));
    req.on('end', () => {
      seen.push({ method: req.method, url: req.url, body, ua: req.headers['user-agent'] });
      const json = (value) => {
        res.writeHead(200, { 'content-type': 'application/json' });
        res.end(typeof value === 'string' ? value : JSON.stringify(value));
      };
      if (req.url === '/api/trade2/data/stats') return json(shipped('trade-stats.json'));
      if (req.url === '/api/trade2/data/items') return json(shipped('trade-items.json'));
      if (req.url === '/api/trade2/data/leagues')
        return json({ result: [{ id: 'Standard' }, { id: 'Dawn of Embers' }] });
      if (req.method === 'POST' && req.url.startsWith('/api/trade2/search/'))
        return json({ id: 'Q7', total: 42, result: ['l1', 'l2'] });
      if (req.url.startsWith('/api/trade2/fetch/l1,l2?query=Q7'))
        return json({
          result: [
            {
              listing: { price: { amount: 3, currency: 'exalted' }, indexed: new Date().toISOString() },
              item: { name: 'Doom Loop', typeLine: 'Sapphire Ring', ilvl: 79 },
            },
            { listing: { price: { amount: 5, currency: 'exalted' } }, item: { typeLine: 'Sapphire Ring' } },
          ],
        });
      res.writeHead(404).end();
    });
  });
  return new Promise((resolve) =>
    server.listen(0, '127.0.0.1', () => resolve({ server, seen, port: server.address().port })),
  );
}

// Owns the X clipboard with the text until stopped.
function putOnClipboard(text) {
  const child = spawn('xclip', ['-selection', 'clipboard', '-quiet'], { stdio: ['pipe', 'ignore', 'ignore'] });
  child.stdin.end(text);
  return child;
}

test('an item on the clipboard shows its price in the price tab', { timeout: 120_000 }, async () => {
  const fake = await tradeFake();
  const clip = putOnClipboard(ITEM);
  try {
    const app = await App.start({
      folders: onboardedFolders(),
      // The trade site can be pointed at a loopback server only in the test build.
      program: faultBinary,
      env: { WICKMERE_TEST_TRADE_URL: `http://127.0.0.1:${fake.port}/` } });
    await app.waitForSelector('.app-shell');
    // A fresh profile waits for the game; go on without it.
    await waitFor(
      () =>
        app.exec(() => {
          const tab = document.querySelector('.view-tab[data-tab="price"]');
          if (tab) return tab.click(), true;
          document.querySelector('.waiting-screen .btn-primary')?.click();
          return false;
        }),
      { timeout: 20_000, what: 'the price tab' },
    );
    const text = (selector) => app.exec((s) => document.querySelector(s)?.textContent?.trim() ?? '', selector);
    await waitFor(async () => (await text('.price-from')) === 'da 3 Exalted Orb', {
      timeout: 40_000,
      what: 'the lowest price',
    });
    assert.equal(await text('.price-total'), '42 annunci');
    const first = await text('.price-listings li');
    assert.match(first, /3 Exalted Orb/);
    assert.match(first, /Doom Loop · ilvl 79/);
    await app.screenshot('price-tab');

    const search = fake.seen.find((s) => s.method === 'POST');
    assert.equal(search.url, '/api/trade2/search/Dawn%20of%20Embers');
    assert.match(search.ua, /^Wickmere\/1\.0\.12 \(/);
    assert.equal(JSON.parse(search.body).query.type, 'Sapphire Ring');
    await app.close();
  } finally {
    clip.kill();
    fake.server.close();
  }
});

test('an image or nothing on the clipboard is no text', { timeout: 90_000 }, async () => {
  const app = await App.start({ folders: onboardedFolders() });
  await app.waitForSelector('.app-shell');
  const read = () => app.ipc('price_check_clipboard');
  assert.match((await read()).error, /^Appunti vuoti o non testuali: /); // nothing on it yet
  const image = spawn('xclip', ['-selection', 'clipboard', '-quiet', '-t', 'image/png', '-i', join(repo, 'web', 'static', 'favicon.png')], {
    stdio: 'ignore',
  });
  try {
    await waitFor(
      async () => (await run('xclip', ['-selection', 'clipboard', '-o', '-t', 'TARGETS'])).stdout.includes('image/png'),
      { timeout: 15_000, what: 'the image on the clipboard' },
    );
    await waitFor(async () => (await read()).error?.startsWith('Appunti vuoti o non testuali: '), {
      timeout: 15_000,
      what: 'the no-text answer for an image',
    });
  } finally {
    image.kill();
  }
  const text = putOnClipboard('Rarity: Magic\r\nIron Ring');
  try {
    await waitFor(async () => (await read()).ok === 'Rarity: Magic\r\nIron Ring', {
      timeout: 15_000,
      what: 'the text as the clipboard holds it',
    });
  } finally {
    text.kill();
  }
  await app.close();
});

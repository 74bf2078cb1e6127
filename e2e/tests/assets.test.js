// The embedded files as the web view gets them from the program's own origin.
import { test, after } from 'node:test';
import assert from 'node:assert/strict';
import { App, cleanup, origin, waitFor } from '../lib/harness.js';

after(cleanup);

const fetchInfoOnce = (app, path) =>
  app.browser.executeAsync((path, done) => {
    fetch(path, { cache: 'no-store' })
      .then(async (r) =>
        done({
          status: r.status,
          origin: r.headers.get('access-control-allow-origin'),
          type: r.headers.get('content-type'),
          text: (await r.text()).slice(0, 200),
        }),
      )
      .catch((e) => done({ error: String(e) }));
  }, path);

// A page that the program loads again while the script runs (a busy machine can delay the
// first load until after the navigation) unloads the script's callback with it: ask once more
// on the page that is there then.
async function fetchInfo(app, path) {
  try {
    return await fetchInfoOnce(app, path);
  } catch (e) {
    if (!/unload/.test(String(e))) throw e;
    await waitFor(() => app.exec(() => document.readyState === 'complete'), {
      what: 'the page to load again',
    });
    return fetchInfoOnce(app, path);
  }
}

test('files are served by path with their content types', { timeout: 90_000 }, async (t) => {
  const app = await App.start();
  const script = await app.exec(
    () => document.querySelector('link[rel="modulepreload"]')?.getAttribute('href') ?? null,
  );
  const style = await app.exec(
    () => document.querySelector('link[rel="stylesheet"]')?.getAttribute('href') ?? null,
  );
  const cases = [
    ['/', 'text/html', /<html/],
    ['/widget?widget=campaign-hud', 'text/html', /<html/],
    ['/data/no-such-file.json', 'text/html', /<html/], // the page shell, not a failure
    ['/_app/version.json', 'application/json', /^\{"version":"\d+"\}$/],
    ['/_app/version.json/', 'application/json', /^\{"version":"\d+"\}$/],
    ['/favicon.png', 'image/png', /PNG/],
    ...(script ? [[script, 'text/javascript', /./]] : []),
    ...(style ? [[style, 'text/css', /./]] : []),
  ];
  for (const [path, type, body] of cases) {
    await t.test(path, async () => {
      await app.browser.url(new URL(path, origin).href);
      assert.equal(await app.exec(() => document.contentType), type);
      const r = await fetchInfo(app, path);
      assert.equal(r.status, 200);
      assert.equal(r.origin, 'wickmere://localhost');
      assert.equal(r.type, type);
      assert.match(r.text, body);
    });
  }
  await app.browser.url(origin);
  const first = await fetchInfo(app, '/_app/version.json');
  const second = await fetchInfo(app, '/_app/version.json');
  assert.equal(first.text, second.text);
  await app.close();
});

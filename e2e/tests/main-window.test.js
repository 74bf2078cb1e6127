// The main window of the real program: how it maps, and that its page is the embedded one.
import { test, after } from 'node:test';
import assert from 'node:assert/strict';
import {
  App,
  cleanup,
  makeFolders,
  waitFor,
  waitForWindow,
  windowFacts,
  screenshotScreen,
} from '../lib/harness.js';

after(cleanup);

test(
  'the main window maps as "Wickmere" at 640x860 with the embedded page',
  { timeout: 90_000 },
  async () => {
    const app = await App.start();
    const id = await waitForWindow(await app.pid());
    const facts = await waitFor(
      async () => {
        const f = await windowFacts(id);
        return f.viewable && f.width === 640 && f.height === 860 ? f : null;
      },
      { what: 'the window at 640x860' },
    ).catch(async () => windowFacts(id));
    await screenshotScreen('main-window');
    assert.equal(facts.title, 'Wickmere');
    assert.ok(facts.viewable, 'the window is mapped');
    assert.deepEqual([facts.width, facts.height], [640, 860]);
    assert.ok(facts.above, 'the window stays on top');
    // centred in the work area of the 1920x1080 screen the tests run on
    assert.ok(Math.abs(facts.x - (1920 - 640) / 2) <= 1, `x is ${facts.x}`);
    assert.equal(await app.exec(() => location.href), 'wickmere://localhost/');
    await app.close();
  },
);

test(
  'valid saved bounds place and size the window after a restart',
  { timeout: 90_000 },
  async () => {
    const folders = makeFolders();
    const app = await App.start({ folders });
    const bounds = { x: 120, y: 80, width: 500, height: 600 };
    await app.call('store_set', {
      key: 'TALLOWMARK_WINDOW_BOUNDS_V1',
      value: JSON.stringify(bounds),
    });
    await app.restart();
    const id = await waitForWindow(await app.pid());
    const facts = await waitFor(
      async () => {
        const f = await windowFacts(id);
        return f.width === bounds.width && f.height === bounds.height ? f : null;
      },
      { what: 'the saved size' },
    ).catch(async () => windowFacts(id));
    assert.deepEqual({ x: facts.x, y: facts.y, width: facts.width, height: facts.height }, bounds);
    await app.close();
  },
);

test('saved bounds smaller than 200 are ignored', { timeout: 90_000 }, async () => {
  const folders = makeFolders();
  const app = await App.start({ folders });
  await app.call('store_set', {
    key: 'TALLOWMARK_WINDOW_BOUNDS_V1',
    value: JSON.stringify({ x: 10, y: 10, width: 199, height: 600 }),
  });
  await app.restart();
  const facts = await windowFacts(await waitForWindow(await app.pid()));
  assert.deepEqual([facts.width, facts.height], [640, 860]);
  await app.close();
});

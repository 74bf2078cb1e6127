// The first-start guide on the real program: it shows on a fresh profile, finishing it keeps
// the mark and moves the window to the left edge of its screen, and the next start skips it.
import { test, after } from 'node:test';
import assert from 'node:assert/strict';
import {
  App,
  cleanup,
  clickWhenReady as click,
  makeFolders,
  waitFor,
  waitForWindow,
  windowFacts,
  xdotool,
} from '../lib/harness.js';

after(cleanup);

test('the guide shows once, and finishing it places the window', { timeout: 120_000 }, async () => {
  const folders = makeFolders();
  const app = await App.start({ folders });
  await app.waitForSelector('.onboarding-overlay');
  const id = await waitForWindow(await app.pid());
  await app.screenshot('onboarding-log-file');
  await click(app, '.onboarding-skip');
  await app.waitForSelector('.onboarding-finish');
  await app.screenshot('onboarding-hotkeys');
  await click(app, '.onboarding-finish');
  await waitFor(
    async () => !(await app.exec(() => !!document.querySelector('.onboarding-overlay'))),
    {
      what: 'the guide to close',
    },
  );
  assert.equal(await app.call('store_get', { key: 'TALLOWMARK_ONBOARDING_COMPLETE_V1' }), '1');
  const monitor = await app.call('plugin:window|current_monitor');
  const area = monitor.workArea ?? monitor;
  const scale = monitor.scaleFactor ?? 1;
  const facts = await waitFor(
    async () => {
      const f = await windowFacts(id);
      return f.x === area.position.x + Math.round(16 * scale) ? f : null;
    },
    { what: 'the window at the left edge of the work area' },
  ).catch(async () => windowFacts(id));
  assert.equal(facts.x, area.position.x + Math.round(16 * scale));
  assert.equal(
    facts.y,
    area.position.y + Math.max(0, Math.round((area.size.height - facts.height) / 2)),
  );

  await app.restart();
  await app.waitForSelector('.app-shell');
  await app.waitForSelector('.waiting-screen');
  await click(app, '.waiting-screen .btn-ghost');
  await app.waitForSelector('.settings-content .hotkey-row');
  await app.screenshot('settings-hotkeys');
  await click(app, '.back-settings');
  // Our own read of the mark answers after the page's own, which went out first.
  assert.equal(await app.call('store_get', { key: 'TALLOWMARK_ONBOARDING_COMPLETE_V1' }), '1');
  await app.exec(
    () => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(() => r(null)))),
  );
  assert.equal(await app.exec(() => !!document.querySelector('.onboarding-overlay')), false);
  await app.close();
});

test('a window the player moved before touching the page stays where it was put', { timeout: 120_000 }, async () => {
  const folders = makeFolders();
  const app = await App.start({ folders });
  await app.waitForSelector('.onboarding-overlay');
  const id = await waitForWindow(await app.pid());
  // The window manager moves the window (as an Alt+drag or a keyboard move would): no press
  // reaches the page.
  await xdotool('windowmove', String(id), '900', '200');
  const bounds = await waitFor(
    async () => app.call('store_get', { key: 'TALLOWMARK_WINDOW_BOUNDS_V1' }),
    { what: 'the moved bounds to be stored' },
  );
  const moved = JSON.parse(bounds);
  await click(app, '.onboarding-skip');
  await click(app, '.onboarding-finish');
  await waitFor(
    async () => (await app.call('store_get', { key: 'TALLOWMARK_ONBOARDING_COMPLETE_V1' })) === '1',
    { what: 'the guide to be finished' },
  );
  // Finishing leaves the window where the player put it.
  const facts = await windowFacts(id);
  assert.deepEqual([facts.x, facts.y], [moved.x, moved.y]);
  await app.close();
});

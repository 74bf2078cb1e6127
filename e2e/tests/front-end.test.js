// The embedded front end on the real program: it mounts, keeps its settings across restarts and
// reaches open widget windows.
import { test, after } from 'node:test';
import assert from 'node:assert/strict';
import {
  App,
  cleanup,
  makeFolders,
  onboardedFolders,
  waitFor,
  waitForWindow,
  windowFacts,
  xdotool,
} from '../lib/harness.js';

after(cleanup);

const widget = { label: 'widget-campaign-hud', widget: 'campaign-hud' };

test('the main page mounts and the start-up panel is gone', { timeout: 90_000 }, async () => {
  const app = await App.start();
  await app.waitForSelector('.app-shell');
  await app.screenshot('main-page');
  assert.equal(await app.exec(() => document.getElementById('tm-bootstrap-fallback')), null);
  assert.equal(await app.exec(() => document.title), 'Wickmere');
  await app.close();
});

test('a widget window mounts its route', { timeout: 90_000 }, async () => {
  const app = await App.start();
  await app.waitForSelector('.app-shell');
  await app.call('create_widget_window', widget);
  await app.switchToWindow('widget=campaign-hud');
  await app.waitForSelector('.app-shell');
  await app.screenshot('widget');
  assert.equal(await app.exec(() => document.getElementById('tm-bootstrap-fallback')), null);
  await app.close();
});

test('English chosen in the settings stays after a restart', { timeout: 90_000 }, async () => {
  const folders = onboardedFolders();
  const app = await App.start({ folders });
  await app.waitForSelector('.app-shell');
  const closeLabel = () =>
    app.exec(() =>
      document
        .querySelector('[aria-label="Chiudi"], [aria-label="Close"]')
        ?.getAttribute('aria-label'),
    );
  assert.equal(await closeLabel(), 'Chiudi');
  // The settings button of the waiting view a fresh profile starts in, or the main view's.
  const opened = await app.exec(() => {
    const button = [...document.querySelectorAll('button')].find(
      (b) => b.textContent.trim() === 'Impostazioni' || b.title === 'Impostazioni e scorciatoie',
    );
    button?.click();
    return !!button;
  });
  assert.ok(opened, 'a settings button is on the page');
  await waitFor(
    () =>
      app.exec(() => {
        const nav = document.querySelector('.settings-nav-btn[data-section="language"]');
        nav?.click();
        return !!document.querySelector('#language-select');
      }),
    { what: 'the language section' },
  );
  await app.browser.$('#language-select').selectByAttribute('value', 'en');
  await waitFor(async () => (await closeLabel()) === 'Close', {
    what: 'the page to switch to English',
  });
  await app.restart();
  await app.waitForSelector('.app-shell');
  assert.equal(await closeLabel(), 'Close');
  await app.close();
});

test('a theme change reaches an open widget', { timeout: 90_000 }, async () => {
  const app = await App.start();
  await app.waitForSelector('.app-shell');
  await app.call('create_widget_window', widget);
  await app.switchToWindow('widget=campaign-hud');
  await app.waitForSelector('.app-shell');
  await app.switchToMain();
  await app.call('plugin:event|emit', { event: 'tm-theme-changed', payload: { theme: 'mono' } });
  await app.switchToWindow('widget=campaign-hud');
  await waitFor(
    () => app.exec(() => document.documentElement.getAttribute('data-theme') === 'mono'),
    {
      what: 'the widget to take the theme',
    },
  );
  await app.close();
});

test('moved bounds survive a restart', { timeout: 90_000 }, async () => {
  const folders = makeFolders();
  const app = await App.start({ folders });
  await app.waitForSelector('.app-shell');
  const id = await waitForWindow(await app.pid());
  await xdotool('windowmove', '--sync', String(id), '200', '100');
  const saved = await waitFor(
    async () => {
      const v = await app.call('store_get', { key: 'TALLOWMARK_WINDOW_BOUNDS_V1' });
      return v && JSON.parse(v).x === 200 ? JSON.parse(v) : null;
    },
    { what: 'the front end to save the moved bounds' },
  );
  assert.equal(saved.y, 100);
  await app.restart();
  const facts = await windowFacts(await waitForWindow(await app.pid()));
  assert.deepEqual([facts.x, facts.y], [200, 100]);
  await app.close();
});

// Commands through the page's ipc handler of the real program.
import { test, after } from 'node:test';
import assert from 'node:assert/strict';
import { App, cleanup, makeFolders } from '../lib/harness.js';

after(cleanup);

test('store_set survives a restart and store_get reads it back', { timeout: 90_000 }, async () => {
  const folders = makeFolders();
  const app = await App.start({ folders });
  const value = JSON.stringify({ text: 'già visto', n: 3 });
  assert.deepEqual(await app.ipc('store_set', { key: 'TALLOWMARK_E2E_PROBE_V1', value }), {
    ok: null,
  });
  await app.restart();
  assert.deepEqual(await app.ipc('store_get', { key: 'TALLOWMARK_E2E_PROBE_V1' }), { ok: value });
  assert.deepEqual(await app.ipc('store_get', { key: 'TALLOWMARK_E2E_NEVER_V1' }), { ok: null });
  await app.close();
});

test('answers from the main page', { timeout: 90_000 }, async (t) => {
  const app = await App.start();
  const cases = [
    ['an unknown command', 'x', {}, { error: 'Command x not found' }],
    ['the program name', 'plugin:app|name', {}, { ok: 'Wickmere' }],
    ['the program version', 'plugin:app|version', {}, { ok: '1.0.12' }],
  ];
  for (const [name, cmd, args, expected] of cases) {
    await t.test(name, async () => assert.deepEqual(await app.ipc(cmd, args), expected));
  }
  await app.close();
});

test('a widget window is refused shell ops it is not granted', { timeout: 90_000 }, async () => {
  const app = await App.start();
  assert.deepEqual(
    await app.ipc('create_widget_window', {
      label: 'widget-campaign-hud',
      widget: 'campaign-hud',
    }),
    { ok: null },
  );
  await app.switchToWindow('widget=campaign-hud');
  assert.equal(
    await app.exec(() => location.href),
    'wickmere://localhost/widget?widget=campaign-hud',
  );
  assert.deepEqual(await app.ipc('plugin:updater|check', {}), {
    error: 'Command plugin:updater|check not allowed by ACL',
  });
  // host commands from the program's own pages are not checked
  assert.deepEqual(await app.ipc('store_get', { key: 'TALLOWMARK_E2E_NEVER_V1' }), { ok: null });
  await app.close();
});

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

// The raw text a page posts, answered as the page sees it.
async function post(app, body) {
  const text = await app.browser.executeAsync(
    (body, done) => {
      window.webkit.messageHandlers.ipc
        .postMessage(body)
        .then(done, (e) => done(JSON.stringify({ rejected: String(e) })));
    },
    body,
  );
  return JSON.parse(text);
}

test('messages that once ended the program get a clear error instead', { timeout: 90_000 }, async (t) => {
  const app = await App.start();
  const deep = '['.repeat(60000) + ']'.repeat(60000);
  const cases = [
    [
      'arguments nested 60,000 deep',
      `{"cmd":"plugin:path|join","args":{"paths":${deep}}}`,
      'invalid message: nested deeper than 256 levels',
    ],
    [
      'a command name given twice',
      '{"cmd":"store_get","cmd":"plugin:process|exit"}',
      'invalid message: a key appears twice in one object',
    ],
    [
      'a byte-order mark',
      '\uFEFF{"cmd":"store_get","args":{"key":"k"}}',
      'invalid message: the body starts with a byte-order mark',
    ],
  ];
  for (const [name, body, error] of cases) {
    await t.test(name, async () => assert.deepEqual(await post(app, body), { error }));
  }
  // Still running, and still answering.
  assert.deepEqual(await app.ipc('plugin:app|name', {}), { ok: 'Wickmere' });
  await app.close();
});

test('a widget window cannot close or move the main window', { timeout: 90_000 }, async () => {
  const app = await App.start();
  assert.deepEqual(
    await app.ipc('create_widget_window', { label: 'widget-campaign-hud', widget: 'campaign-hud' }),
    { ok: null },
  );
  await app.switchToWindow('widget=campaign-hud');
  for (const [cmd, args] of [
    ['plugin:window|set_position', { label: 'main', value: { x: 5, y: 5 } }],
    ['plugin:window|hide', { label: 'main' }],
    ['plugin:window|close', { label: 'main' }],
  ]) {
    assert.deepEqual(await app.ipc(cmd, args), {
      error: `Command ${cmd} not allowed by ACL on window main`,
    });
  }
  assert.deepEqual(await app.ipc('plugin:window|get_all_windows', {}), {
    ok: ['main', 'widget-campaign-hud'],
  });
  await app.close();
});

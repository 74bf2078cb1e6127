// Process-level behaviour: a second launch, closing the main window, exit codes.
import { test, after } from 'node:test';
import assert from 'node:assert/strict';
import { mkdirSync, readFileSync, writeFileSync } from 'node:fs';
import { dirname } from 'node:path';
import {
  App,
  cleanup,
  crashFile,
  exitOf,
  launch,
  makeFolders,
  waitFor,
  waitForWindow,
  windowFacts,
  xdotool,
} from '../lib/harness.js';

after(cleanup);

test('a second launch hands over to the first and ends with 0', { timeout: 90_000 }, async (t) => {
  const folders = makeFolders();
  const first = launch(folders);
  const id = await waitForWindow(first.pid);
  await xdotool('windowminimize', '--sync', String(id)).catch(() => {});
  await waitFor(async () => (await windowFacts(id)).hidden || !(await windowFacts(id)).viewable, {
    timeout: 5000,
    what: 'the main window to be minimized',
  });

  const second = await exitOf(launch(folders, { args: ['--extra', 'ignored'] }), 3000);
  t.diagnostic(`second launch ended after ${second.ms} ms`);
  assert.equal(second.code, 0, second.stderr);

  const facts = await waitFor(
    async () => {
      const f = await windowFacts(id);
      return f.viewable && !f.hidden ? f : null;
    },
    { timeout: 5000, what: 'the first instance to show its main window' },
  );
  assert.equal(facts.title, 'Wickmere');
  assert.equal(first.child.exitCode, null, 'the first instance keeps running');
});

test(
  'closing the main window ends the program with 0 while a widget is open',
  { timeout: 90_000 },
  async () => {
    const app = await App.start({ mode: 'target' });
    assert.deepEqual(
      await app.ipc('create_widget_window', {
        label: 'widget-campaign-hud',
        widget: 'campaign-hud',
      }),
      { ok: null },
    );
    await app.switchToWindow('widget=campaign-hud');
    await app.switchToMain();
    // the title bar's close button asks for exactly this close
    await app.ipc('plugin:window|close', {}).catch(() => {});
    const result = await exitOf(app.proc, 10_000);
    assert.equal(result.code, 0, result.stderr);
    await app.close();
  },
);

test(
  'a second launch without a display hands over, ends with 0 and leaves the crash file alone',
  { timeout: 90_000 },
  async () => {
    const folders = makeFolders();
    const first = launch(folders);
    await waitForWindow(first.pid);
    const crash = crashFile(folders);
    mkdirSync(dirname(crash), { recursive: true });
    writeFileSync(crash, 'an earlier crash');

    const second = await exitOf(launch(folders, { env: { DISPLAY: undefined } }), 5000);
    assert.equal(second.code, 0, second.stderr);
    assert.equal(readFileSync(crash, 'utf8'), 'an earlier crash');
    assert.equal(first.child.exitCode, null, 'the first instance keeps running');
  },
);

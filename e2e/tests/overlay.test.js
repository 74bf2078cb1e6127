// The overlay on the real program: it waits for the game, attaches when the fake game's window
// appears, lets go when it closes, finds the running game's log inside its prefix, and opens its
// windows on X11 even on a Wayland desktop.
import { test, after } from 'node:test';
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import { existsSync } from 'node:fs';
import { join } from 'node:path';
import {
  App,
  cleanup,
  launch,
  makeFolders,
  onboardedFolders,
  screenshotScreen,
  waitFor,
  waitForWindow,
  windowFacts,
  xdotool,
} from '../lib/harness.js';
import { makePrefix, startFakeGame } from '../lib/fake-game.js';

after(cleanup);

const waitingShown = (app) => app.exec(() => !!document.querySelector('.waiting-screen'));

test(
  'the overlay attaches to the fake game, finds its log, and waits again when it closes',
  { timeout: 120_000 },
  async () => {
    const folders = onboardedFolders();
    const { prefix, log } = makePrefix(folders);
    const app = await App.start({ folders });
    await app.waitForSelector('.waiting-screen');
    const before = await app.call('get_overlay_status');
    assert.equal(before.gameRunning, false);
    assert.equal(before.attached, false);

    const game = await startFakeGame(prefix);
    try {
      const started = Date.now();
      const status = await waitFor(
        async () => {
          const s = await app.call('get_overlay_status');
          return s.attached ? s : null;
        },
        { timeout: 20_000, what: 'the overlay to attach' },
      );
      // Two poll ticks of the page are 2 s; reported, not asserted, as the machine may be busy.
      console.log(`attached ${Date.now() - started} ms after the game's window mapped`);
      assert.equal(status.gameRunning, true);
      await waitFor(async () => !(await waitingShown(app)), { what: 'the waiting screen to go' });
      // Two frames, so that the picture shows the page as it now is.
      await app.exec(
        () => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(() => r(true)))),
      );
      await screenshotScreen('overlay-attached');
      await app.screenshot('overlay-attached-page');
      assert.equal(await app.call('running_game_log_file', { game: 'poe2' }), log);
      const info = await app.call('find_game_window');
      assert.equal(info.title, 'Path of Exile 2');
      // The heads-up without a saved place opens beside the game's window.
      await app.call('create_widget_window', { label: 'widget-campaign-hud', widget: 'campaign-hud' });
      const at = await app.call('plugin:window|outer_position', { label: 'widget-campaign-hud' });
      assert.deepEqual(
        [at.x, at.y],
        [info.rect.x + 16, info.rect.y + Math.trunc((2 * info.rect.height) / 5)],
      );
      await app.switchToMain();
    } finally {
      await game.close();
    }
    await waitFor(async () => await waitingShown(app), { what: 'the waiting screen to come back' });
    const after = await app.call('get_overlay_status');
    assert.equal(after.gameRunning, false);
    assert.equal(after.attached, false);
    await app.close();
  },
);

// Ctrl+K as a trigger chord: typed while the game is active it reaches the page, which toggles
// the main window away; typed while the program's own window is active it does nothing.
test('a trigger chord typed in the game hides the main window', { timeout: 120_000 }, async () => {
  const folders = onboardedFolders();
  const { prefix } = makePrefix(folders);
  const app = await App.start({ folders });
  await app.waitForSelector('.app-shell');
  await app.exec(() =>
    localStorage.setItem('TALLOWMARK_TRIGGERS_V1', JSON.stringify({ mode: 'toggle', keys: [] })),
  );
  const mainId = await waitForWindow(await app.pid());
  const game = await startFakeGame(prefix);
  try {
    await waitFor(async () => (await app.call('get_overlay_status')).attached, {
      what: 'the overlay to attach',
    });
    await app.call('set_overlay_triggers', {
      chords: [{ vk: 75, ctrl: true, shift: false, alt: false }],
    });
    const activate = async (id) => {
      await xdotool('windowactivate', String(id)).catch(() => {});
      await waitFor(async () => Number(await xdotool('getactivewindow')) === id, {
        what: `window ${id} to be active`,
      });
    };
    // With the program's own window active the chord is not for the game. Had it fired, the
    // chord below would toggle the window back and the wait would fail.
    await activate(mainId);
    await xdotool('key', 'ctrl+k');
    await activate(game.window);
    await xdotool('key', 'ctrl+k');
    await waitFor(async () => !(await windowFacts(mainId)).viewable, {
      what: 'the main window to be hidden',
    });
  } finally {
    await game.close();
  }
  await app.close();
});

test(
  'with a Wayland display beside X11 the windows still open on X11',
  { timeout: 90_000 },
  async () => {
    const folders = onboardedFolders();
    const socket = 'wickmere-wayland';
    const weston = spawn(
      'weston',
      ['--backend=headless-backend.so', `--socket=${socket}`, '--idle-time=0'],
      { env: { ...process.env, XDG_RUNTIME_DIR: folders.runtime }, stdio: 'ignore' },
    );
    try {
      // The compositor's socket in the runtime folder the program will be given.
      await waitFor(() => existsSync(join(folders.runtime, socket)), {
        what: 'the Wayland compositor',
      });
      const proc = launch(folders, { env: { WAYLAND_DISPLAY: socket } });
      const id = await waitForWindow(proc.pid);
      assert.ok(id > 0);
      await waitFor(() => proc.output().stderr.includes('XWayland'), {
        what: 'the notice of the X11 choice',
      });
      proc.child.kill('SIGTERM');
      await proc.exited;
    } finally {
      const ended = new Promise((r) => weston.on('exit', r));
      weston.kill('SIGTERM');
      await ended;
    }
  },
);

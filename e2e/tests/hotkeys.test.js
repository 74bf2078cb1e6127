// Hot keys on the real program: a combination set in the settings is grabbed on the X server,
// and after a restart it is grabbed again and still runs its action.
import { test, after } from 'node:test';
import assert from 'node:assert/strict';
import {
  App,
  cleanup,
  clickWhenReady as click,
  onboardedFolders,
  waitFor,
  waitForWindow,
  windowFacts,
  xdotool,
} from '../lib/harness.js';

after(cleanup);

const registered = (app, shortcut) =>
  app.call('plugin:global-shortcut|is_registered', { shortcut });

test(
  'a hot key set in the settings survives a restart and is grabbed again',
  { timeout: 120_000 },
  async () => {
    const folders = onboardedFolders();
    const app = await App.start({ folders });
    await app.waitForSelector('.app-shell');
    const id = await waitForWindow(await app.pid());
    await waitFor(() => registered(app, 'CommandOrControl+Shift+H'), {
      what: 'the default hot keys to be registered',
    });
    await click(app, '.waiting-screen .btn-ghost');
    await click(app, '.hotkey-capture-btn[data-action="toggleHidden"]');
    await xdotool('windowactivate', '--sync', String(id));
    await xdotool('key', '--clearmodifiers', 'ctrl+alt+k');
    await waitFor(
      () =>
        app.exec(
          () =>
            JSON.parse(localStorage.getItem('TALLOWMARK_HOTKEYS_V1') ?? '{}').toggleHidden ===
            'Ctrl+Alt+K',
        ),
      { what: 'the new chord to be saved' },
    );
    await waitFor(() => registered(app, 'CommandOrControl+Alt+K'), {
      what: 'the new chord to be registered',
    });
    assert.equal(await registered(app, 'CommandOrControl+Shift+H'), false);

    await app.restart();
    await app.waitForSelector('.app-shell');
    const again = await waitForWindow(await app.pid());
    await waitFor(() => registered(app, 'CommandOrControl+Alt+K'), {
      what: 'the chord to be registered after the restart',
    });
    // The press reaches the program through its grab on the root window and hides it.
    await xdotool('key', '--clearmodifiers', 'ctrl+alt+k');
    await waitFor(async () => !(await windowFacts(again)).viewable, {
      what: 'the hot key to hide the window',
    });
    await app.close();
  },
);

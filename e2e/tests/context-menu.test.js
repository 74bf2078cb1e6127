// The engine's context menu: only where there is text to edit or copy, never on the interface.
import { test, after } from 'node:test';
import assert from 'node:assert/strict';
import { App, cleanup, sleep, waitFor, waitForWindow, xdotool } from '../lib/harness.js';

after(cleanup);

// Every visible window of the process: the main window, and a context menu while one is open.
async function visibleWindows(pid) {
  try {
    const out = await xdotool(
      'search',
      '--all',
      '--onlyvisible',
      '--pid',
      String(pid),
      '--name',
      '',
    );
    return out ? out.split('\n').map(Number) : [];
  } catch {
    return [];
  }
}

test(
  'a right-click opens a menu in a text field and none on the interface',
  { timeout: 90_000 },
  async () => {
    const app = await App.start();
    const pid = await app.pid();
    const id = await waitForWindow(pid);
    await app.waitForSelector('.app-shell');
    // A field over the middle third of the window; the menus the page saw are counted.
    await app.exec(() => {
      const field = document.createElement('input');
      field.id = 'e2e-field';
      field.value = 'testo';
      field.style.cssText = 'position:fixed;left:0;top:40%;width:100%;height:20%;z-index:99999';
      document.body.append(field);
      window.__menus = 0;
      window.addEventListener('contextmenu', () => window.__menus++, true);
    });
    const base = new Set(await visibleWindows(pid));
    const opened = async () => (await visibleWindows(pid)).filter((w) => !base.has(w));
    const rightClick = async (x, y) => {
      await xdotool('mousemove', '--window', String(id), String(x), String(y));
      await xdotool('click', '3');
    };

    await rightClick(320, 430);
    const menu = await waitFor(async () => ((await opened()).length ? await opened() : null), {
      what: 'the menu of the text field',
    });
    assert.ok(menu.length > 0);
    await xdotool('key', 'Escape');
    await waitFor(async () => (await opened()).length === 0, { what: 'the menu to close' });

    const seen = await app.exec(() => window.__menus);
    await rightClick(320, 760);
    await waitFor(async () => (await app.exec(() => window.__menus)) > seen, {
      what: 'the page to see the right-click',
    });
    // No menu comes: the engine would open it right after the page's event.
    await sleep(1500);
    assert.deepEqual(await opened(), []);
    await app.close();
  },
);

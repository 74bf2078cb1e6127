// The campaign guide on the real program: a client log in a temporary folder, set as the log
// file and written to line by line, moves the guide, ticks objectives and rewards, names the
// character, and reaches the heads-up widget window.
import { test, after } from 'node:test';
import assert from 'node:assert/strict';
import { appendFileSync, mkdirSync, statSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { App, cleanup, makeFolders, settingsFile, waitFor } from '../lib/harness.js';

after(cleanup);

const pad = (n) => String(n).padStart(2, '0');
function stamp(date) {
  return (
    `${date.getFullYear()}/${pad(date.getMonth() + 1)}/${pad(date.getDate())} ` +
    `${pad(date.getHours())}:${pad(date.getMinutes())}:${pad(date.getSeconds())}`
  );
}
let clock = Date.now() + 5000;
const line = (text) => `${stamp(new Date((clock += 1000)))} 1234 5f2a [INFO Client 812] ${text}\n`;
const area = (id, level) =>
  `${stamp(new Date((clock += 1000)))} 1234 5f2a [DEBUG Client 812] Generating level ${level} area "${id}" with seed 4242\n`;

test(
  'a log written line by line moves the guide and reaches the widget',
  { timeout: 150_000 },
  async () => {
    const folders = makeFolders();
    const logs = join(folders.root, 'game', 'logs');
    mkdirSync(logs, { recursive: true });
    const log = join(logs, 'Client.txt');
    writeFileSync(log, `${stamp(new Date())} 1 2 [INFO Client 812] an earlier session\n`);
    // What adopting the file stores: its path and a watcher at its end.
    mkdirSync(join(folders.config, 'com.cinderwell.wickmere'), {
      recursive: true,
    });
    writeFileSync(
      settingsFile(folders),
      JSON.stringify({
        TALLOWMARK_ONBOARDING_COMPLETE_V1: '1',
        TALLOWMARK_POE2_LOG_FILE_PATH_V1: log,
        TALLOWMARK_POE2_LOG_WATCHER_V1: JSON.stringify({
          offset: statSync(log).size,
          setupTime: new Date().toISOString(),
        }),
      }),
    );
    const app = await App.start({ folders });
    await app.waitForSelector('.app-shell');
    // Without the game the page waits; go on without it.
    await app.exec(() => document.querySelector('.waiting-screen .btn-primary')?.click());
    await app.waitForSelector('.campaign-panel');

    const write = (text) => appendFileSync(log, text);
    const currentZone = () =>
      app.exec(() => document.querySelector('.zone-current')?.getAttribute('data-zone') ?? null);
    const zoneIs = (zone) =>
      waitFor(async () => (await currentZone()) === zone, {
        timeout: 20_000,
        what: zone,
      });

    write(line('Async connecting to eu.login.example:6112'));
    write(area('G1_1', 1) + line('[SCENE] Set Source [Riva del fiume]'));
    await zoneIs('act1_riverbank');
    write(line(': Tester (Strega) è ora al livello 2'));
    await waitFor(
      () =>
        app.exec(() => document.querySelector('.campaign-picker')?.textContent?.includes('Tester')),
      { timeout: 20_000, what: 'the active character in the picker' },
    );
    const picker = await app.exec(
      () =>
        document.querySelector('.campaign-picker select')?.selectedOptions[0]?.textContent ??
        document.querySelector('.campaign-picker')?.textContent,
    );
    assert.match(picker, /Tester · Witch · liv\. 2/);

    write(area('G1_town', 1) + line('[SCENE] Set Source [Accampamento di Clearfell]'));
    await zoneIs('act1_encampment');
    write(area('G1_2', 3) + line('[SCENE] Set Source [Clearfell]'));
    write(line(': Tester (Strega) è ora al livello 3'));
    await zoneIs('act1_clearfell');
    const done = await app.exec(
      () =>
        JSON.parse(localStorage.getItem('CW_CAMPAIGN_PROGRESS_BY_CHARACTER_V1') ?? '{}').Tester
          ?.completed ?? [],
    );
    for (const id of ['riv_1', 'riv_2', 'enc_1', 'enc_2'])
      assert.ok(done.includes(id), `${id} ticked`);

    write(line(': Hai ricevuto +10% alla [Resistances|Resistenza al Freddo]'));
    await waitFor(
      () =>
        app.exec(() =>
          (
            JSON.parse(localStorage.getItem('CW_PERMANENT_REWARDS_BY_CHARACTER_V1') ?? '{}').Tester
              ?.collected ?? []
          ).includes('res_cold'),
        ),
      { timeout: 20_000, what: 'the cold resistance reward' },
    );

    // The campaign timer, started from its tab, runs.
    await app.exec(() => document.querySelector('.view-tab[data-tab="timer"]')?.click());
    await app.waitForSelector('.timer-view');
    await app.exec(() =>
      [...document.querySelectorAll('.timer-view .guide-header .btn')][1]?.click(),
    );
    await app.waitForSelector('[data-testid="campaign-total"]');
    await app.exec(() => document.querySelector('.timer-buttons .btn-primary')?.click());
    const total = () =>
      app.exec(() => document.querySelector('[data-testid="campaign-total"]')?.textContent);
    const first = await total();
    await waitFor(async () => (await total()) !== first, {
      timeout: 10_000,
      what: 'the timer to run',
    });
    await app.screenshot('campaign-timer');

    // The heads-up widget shows the same zone and act.
    await app.exec(() => document.querySelector('.view-tab[data-tab="campaign"]')?.click());
    await app.waitForSelector('.campaign-panel');
    await app.screenshot('campaign-panel');
    await app.exec(() =>
      [...document.querySelectorAll('.campaign-toolbar .btn')]
        .find((b) => b.textContent.trim() === 'Miniguida')
        ?.click(),
    );
    await app.switchToWindow('widget=campaign-hud', 20_000);
    await app.waitForSelector('.hud-zone');
    await waitFor(
      async () =>
        (await app.exec(() => document.querySelector('.hud-zone')?.textContent)) === 'Clearfell' &&
        (await app.exec(() => document.querySelector('.hud-act')?.textContent)) === 'ATTO 1',
      { timeout: 20_000, what: 'the widget to show Clearfell in act 1' },
    );
    assert.match(
      await app.exec(() => document.querySelector('.hud-time')?.textContent ?? ''),
      /^\d\d:\d\d$/,
    );
    await app.screenshot('campaign-hud');
    await app.close();
  },
);

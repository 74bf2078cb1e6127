import type { Page } from '@playwright/test';
import { test, expect, pauseClock, T0, useLanguage } from './fixtures';
import type { MockHost } from './mock-host';

const PATH = '/games/poe2/logs/Client.txt';
const OTHER = '/other/poe2/logs/Client.txt';
const WATCHER = 'TALLOWMARK_POE2_LOG_WATCHER_V1';

interface LogModel {
  files: Record<string, string>;
  characters: unknown[];
  delays: Record<string, number>;
  runningLog: string | null;
}

/**
 * The host's log commands over files kept in the page, and every local-storage write recorded
 * among the host calls, so one list shows the order of everything a poll does.
 */
function logHostScript(model: LogModel): void {
  const w = window as unknown as {
    __log: LogModel;
    __mock: MockHost;
    webkit: { messageHandlers: { ipc: { postMessage(body: string): Promise<string> } } };
  };
  w.__log = model;
  const setItem = Storage.prototype.setItem;
  Storage.prototype.setItem = function (key: string, value: string) {
    w.__mock?.calls.push({ cmd: 'localStorage', args: { key, value }, start: Date.now() });
    return setItem.call(this, key, value);
  };
  const ipc = w.webkit.messageHandlers.ipc;
  const original = ipc.postMessage.bind(ipc);
  const answer = (cmd: string, args: Record<string, unknown>): unknown => {
    const log = w.__log;
    if (cmd === 'read_log_tail') {
      const text = log.files[args.path as string];
      if (text === undefined) return { error: 'No such file or directory (os error 2)' };
      const from = Math.min(Number(args.fromByte), text.length);
      const end = text.lastIndexOf('\n') + 1;
      const region = end > from ? text.slice(from, end) : '';
      return {
        ok: {
          lines: region.split('\n').filter(Boolean),
          file_size: text.length,
          next_offset: Math.max(from, end),
        },
      };
    }
    if (cmd === 'log_characters') return { ok: log.characters };
    if (cmd === 'running_game_log_file') return { ok: log.runningLog };
    if (cmd === 'detect_log_file') return { ok: null };
    return undefined;
  };
  ipc.postMessage = (body: string) => {
    const { cmd, args } = JSON.parse(body) as { cmd: string; args: Record<string, unknown> };
    const reply = answer(cmd, args);
    if (reply === undefined) return original(body);
    const call = { cmd, args, start: Date.now() } as {
      cmd: string;
      args: unknown;
      start: number;
      end?: number;
    };
    w.__mock.calls.push(call as never);
    const delay = w.__log.delays[`${cmd}:${args.fromByte ?? ''}`] ?? w.__log.delays[cmd] ?? 0;
    return new Promise((resolve) => {
      const finish = () => {
        call.end = Date.now();
        resolve(JSON.stringify(reply));
      };
      if (delay) setTimeout(finish, delay);
      else queueMicrotask(finish);
    });
  };
}

const stamp = (offsetMs: number) => {
  const d = new Date(T0 + 60_000 + offsetMs);
  const p = (n: number) => String(n).padStart(2, '0');
  return `${d.getFullYear()}/${p(d.getMonth() + 1)}/${p(d.getDate())} ${p(d.getHours())}:${p(d.getMinutes())}:${p(d.getSeconds())}`;
};
const info = (ms: number, text: string) => `${stamp(ms)} 1 abc [INFO Client 7] ${text}\n`;
const areaLine = (ms: number, id: string, level = 2) =>
  `${stamp(ms)} 1 abc [DEBUG Client 7] Generating level ${level} area "${id}" with seed 11\n`;

async function start(
  page: Page,
  host: import('./fixtures').Host,
  model: Partial<LogModel> = {},
  store: Record<string, string> = {},
) {
  await pauseClock(page);
  const head = info(-5000, 'game started');
  await host.install({
    status: { standalone: true },
    store: {
      TALLOWMARK_POE2_LOG_FILE_PATH_V1: PATH,
      [WATCHER]: JSON.stringify({ offset: head.length, setupTime: new Date(T0).toISOString() }),
      ...store,
    },
  });
  await page.addInitScript(logHostScript, {
    files: { [PATH]: head },
    characters: [],
    delays: {},
    runningLog: null,
    ...model,
  });
  await page.goto('/');
  await expect(page.locator('.campaign-panel')).toBeVisible();
}

const append = (page: Page, path: string, text: string) =>
  page.evaluate(
    ([path, text]) => {
      const log = (window as unknown as { __log: LogModel }).__log;
      log.files[path] = (log.files[path] ?? '') + text;
    },
    [path, text] as const,
  );

const calls = (page: Page) =>
  page.evaluate(() =>
    (window as unknown as { __mock: MockHost }).__mock.calls.map((c) => ({
      cmd: c.cmd,
      key: (c.args as { key?: string }).key,
      event: (c.args as { event?: string }).event,
      fromByte: (c.args as { fromByte?: number }).fromByte,
    })),
  );

test.describe('log follow-up', () => {
  test('a poll hands its events on in order', async ({ page, host }) => {
    const timer = {
      running: true,
      startMs: T0,
      stopMs: null,
      currentIndex: 0,
      segments: Array.from({ length: 6 }, (_, i) => ({ start: i === 0 ? T0 : null, end: null })),
    };
    await start(page, host, {}, { TALLOWMARK_CAMPAIGN_TIMER_V1: JSON.stringify(timer) });
    await page.clock.runFor(100);
    const before = (await calls(page)).length;
    await append(
      page,
      PATH,
      areaLine(1000, 'G1_2') +
        info(1001, '[SCENE] Set Source [Clearfell]') +
        info(1002, ': You have received +10% to [Resistances|Cold Resistance]') +
        info(1003, ': Anna (Witch) is now level 3') +
        areaLine(1004, 'G5_1', 3),
    );
    await page.clock.runFor(2000);
    await expect
      .poll(async () => (await calls(page)).some((c) => c.event === 'tm-act-decoder-zone'))
      .toBe(true);
    const after = (await calls(page)).slice(before);
    const at = (match: (c: (typeof after)[number]) => boolean, last = false) =>
      last ? after.findLastIndex(match) : after.findIndex(match);
    const order = [
      at((c) => c.cmd === 'read_log_tail' && c.fromByte !== 9007199254740991),
      at((c) => c.cmd === 'store_set' && c.key === WATCHER),
      at((c) => c.key === 'TALLOWMARK_CAMPAIGN_AUTO_PROGRESS_POS_V2'),
      at((c) => c.key === 'TALLOWMARK_CAMPAIGN_PROGRESS_V1'),
      at((c) => c.cmd === 'store_set' && c.key === 'TALLOWMARK_CAMPAIGN_TIMER_V1'),
      at((c) => c.key === 'TALLOWMARK_POE2_ACTIVE_CHARACTER_V1'),
      at((c) => c.key === 'CW_PERMANENT_REWARDS_BY_CHARACTER_V1', true),
      at((c) => c.cmd === 'store_set' && c.key === 'TALLOWMARK_ACT_DECODER_ZONE_V1'),
      at((c) => c.event === 'tm-act-decoder-zone'),
    ];
    expect(
      order.every((i) => i >= 0),
      JSON.stringify(order),
    ).toBe(true);
    expect([...order].sort((a, b) => a - b)).toEqual(order);
    const store = await host.store();
    expect(store.TALLOWMARK_ACT_DECODER_ZONE_V1).toBe('G5_1');
    const rewards = await page.evaluate(() =>
      localStorage.getItem('CW_PERMANENT_REWARDS_BY_CHARACTER_V1'),
    );
    expect(JSON.parse(rewards!).Anna.collected).toContain('res_cold');
  });

  test('an adoption during a poll drops that poll’s result', async ({ page, host }) => {
    const headLength = info(-5000, 'game started').length;
    await start(page, host, {
      runningLog: OTHER,
      delays: { [`read_log_tail:${headLength}`]: 2000, running_game_log_file: 1500 },
      files: { [PATH]: info(-5000, 'game started'), [OTHER]: info(0, 'x') + info(1, 'y') },
    });
    await append(
      page,
      PATH,
      areaLine(1000, 'G1_4') + info(1001, '[SCENE] Set Source [The Grelwood]'),
    );
    // The overlay attaches at once; the running game's log answers while the poll at 2 s is out.
    await host.update((s) => {
      s.status.gameRunning = true;
      s.status.standalone = false;
    });
    await page.clock.runFor(2100);
    await expect.poll(async () => (await host.calls('running_game_log_file')).length).toBe(1);
    await page.clock.runFor(3000);
    await expect
      .poll(async () => (await host.store()).TALLOWMARK_POE2_LOG_FILE_PATH_V1)
      .toBe(OTHER);
    await page.clock.runFor(500);
    const stored = JSON.parse((await host.store())[WATCHER]);
    expect(stored.offset).toBe(info(0, 'x').length + info(1, 'y').length);
    const writes = (await host.calls('store_set')).filter((c) => c.args.key === WATCHER);
    expect(writes.map((c) => JSON.parse(c.args.value as string).offset)).not.toContain(
      headLength +
        areaLine(1000, 'G1_4').length +
        info(1001, '[SCENE] Set Source [The Grelwood]').length,
    );
    const pos = await page.evaluate(() =>
      localStorage.getItem('TALLOWMARK_CAMPAIGN_AUTO_PROGRESS_POS_V2'),
    );
    expect(pos ?? '').not.toContain('act1_grelwood');
    // The dropped read was still out when the new file was adopted.
    const read = (await host.calls('read_log_tail')).find((c) => c.args.fromByte === headLength)!;
    const adopted = (await host.calls('store_set')).find(
      (c) => c.args.key === 'TALLOWMARK_POE2_LOG_FILE_PATH_V1',
    )!;
    expect(read.end!).toBeGreaterThan(adopted.start);
  });

  test('three failed probes show the banner, and its button opens the log settings', async ({
    page,
    host,
  }) => {
    await start(page, host, { files: {} });
    const banner = page.locator('.log-unreadable-banner');
    for (let i = 0; i < 2; i++) await page.clock.runFor(2000);
    await expect
      .poll(async () => (await host.calls('read_log_tail')).length)
      .toBeGreaterThanOrEqual(4);
    await expect(banner).toHaveCount(0);
    await page.clock.runFor(2000);
    await expect(banner).toBeVisible();
    await expect(banner).toHaveAttribute('role', 'alert');
    await expect(banner).toContainText('Il file di log non c’è più');
    await banner.getByRole('button', { name: 'Rileva in automatico' }).click();
    await expect.poll(async () => (await host.calls('detect_log_file')).length).toBe(1);
  });

  test('the language switch keeps the guide where the log put it', async ({ page, host }) => {
    await start(page, host);
    await append(
      page,
      PATH,
      areaLine(1000, 'G1_town') +
        info(1001, '[SCENE] Set Source [Accampamento di Clearfell]') +
        areaLine(1002, 'G1_2') +
        info(1003, '[SCENE] Set Source [Clearfell]') +
        areaLine(1004, 'G1_4', 6) +
        info(1005, '[SCENE] Set Source [Il Grelwood]'),
    );
    await page.clock.runFor(2000);
    const current = page.locator('.zone-current');
    await expect(current).toHaveAttribute('data-zone', 'act1_grelwood');
    await expect(current.locator('.zone-name')).toHaveText('Il Grelwood');
    await page.locator('.tab-options-btn').click();
    await page.locator('.settings-nav-btn[data-section="language"]').click();
    await page.locator('#language-select').selectOption('en');
    await page.locator('.back-settings').click();
    await expect(page.locator('.view-tab[data-tab="campaign"]')).toHaveText('Campaign');
    await expect(page.locator('.zone-current')).toHaveAttribute('data-zone', 'act1_grelwood');
    await expect(page.locator('.zone-current .zone-name')).toHaveText('The Grelwood');
    const pos = await page.evaluate(() =>
      localStorage.getItem('TALLOWMARK_CAMPAIGN_AUTO_PROGRESS_POS_V2'),
    );
    expect(JSON.parse(pos!).zoneId).toBe('act1_grelwood');
  });
});

test.describe('campaign panel', () => {
  const record = (name: string, level: number, areas: string[]) => ({
    name,
    class: 'Strega',
    level,
    lastSeen: '2023/11/14 20:00:00',
    areas,
    zones: areas,
    rewards: [],
    passives: [],
    own: true,
    named: false,
    party: false,
  });

  test('without an active character the picker offers a new one first and no recalculation', async ({
    page,
    host,
  }) => {
    // The latest character is back in the first area: a new character is on its way.
    await start(page, host, {
      characters: [record('Old', 40, ['G1_2', 'G1_1']), record('Alt', 12, ['G1_4'])],
    });
    const options = page.locator('.campaign-picker select option');
    await expect(options).toHaveCount(3);
    await expect(options.first()).toHaveText('Nuovo personaggio');
    await expect(options.nth(1)).toHaveText(/^Old · Witch · liv\. 40 · /);
    await expect(page.locator('.campaign-recalc')).toHaveCount(0);
    await page.locator('.campaign-picker select').selectOption('Alt');
    await expect(page.locator('.campaign-recalc')).toBeVisible();
    await expect(options).toHaveCount(2);
    expect(
      JSON.parse(
        (await page.evaluate(() => localStorage.getItem('TALLOWMARK_POE2_ACTIVE_CHARACTER_V1')))!,
      ).name,
    ).toBe('Alt');
  });

  test('the picker follows a new character’s level-ups live and shows its whole name', async ({
    page,
    host,
  }) => {
    await start(page, host);
    await append(
      page,
      PATH,
      info(1000, 'Async connecting to eu.login.example:6112') +
        areaLine(2000, 'G1_1', 1) +
        info(3000, ': kvanClientLogTestOn (Mercenary) is now level 2'),
    );
    await page.clock.runFor(2000);
    const select = page.locator('.campaign-picker select');
    const option = select.locator('option');
    await expect(option).toHaveText(['kvanClientLogTestOn · Mercenary · liv. 2']);
    for (let level = 3; level <= 5; level++) {
      await append(
        page,
        PATH,
        info(3000 + level * 1000, `: kvanClientLogTestOn (Mercenary) is now level ${level}`),
      );
      await page.clock.runFor(2000);
      await expect(option).toHaveText([`kvanClientLogTestOn · Mercenary · liv. ${level}`]);
    }
    // The closed picker has room for the whole option text.
    const room = await select.evaluate((el) => {
      const style = getComputedStyle(el);
      const context = document.createElement('canvas').getContext('2d')!;
      context.font = `${style.fontSize} ${style.fontFamily}`;
      const text = (el as HTMLSelectElement).selectedOptions[0].text;
      return el.clientWidth - context.measureText(text).width;
    });
    expect(room).toBeGreaterThan(0);
  });

  test('a complete act collapses to its header, but not while it can be undone', async ({
    page,
    host,
  }) => {
    await start(page, host);
    const act = page.locator('.guide-group[data-act="2"]');
    await act.getByTitle('Segna l’atto come completato').click();
    await expect(act.locator('.act-count')).toHaveText(/^(\d+)\/\1$/);
    await expect(act.locator('.guide-progress')).toBeVisible();
    await page.clock.runFor(8500);
    await expect(act.locator('.act-undo')).toHaveCount(0);
    await expect(act.locator('.guide-progress')).toHaveCount(0);
    await act.locator('.act-toggle').click();
    await expect(act.locator('.guide-progress')).toBeVisible();
  });

  test('marking an act complete and undoing it restores the ticks', async ({ page, host }) => {
    await page.addInitScript(() =>
      localStorage.setItem('TALLOWMARK_CAMPAIGN_PROGRESS_V1', JSON.stringify(['riv_1'])),
    );
    await start(page, host);
    const act = page.locator('.guide-group[data-act="1"]');
    await act.getByTitle('Segna l’atto come completato').click();
    await expect(act.locator('.act-count')).toHaveText(/^(\d+)\/\1$/);
    await act.getByRole('button', { name: 'Annulla' }).click();
    await expect(act.locator('.act-count')).toHaveText(/^1\//);
    const stored = await page.evaluate(() =>
      localStorage.getItem('TALLOWMARK_CAMPAIGN_PROGRESS_V1'),
    );
    expect(JSON.parse(stored!)).toEqual(['riv_1']);
  });
});

test.describe('heads-up widget', () => {
  test('shows the stored state, then every state it is sent, with a running clock', async ({
    page,
    host,
  }) => {
    await pauseClock(page);
    const label = 'widget-campaign-hud';
    await host.install({
      windows: ['main', label],
      store: {
        CW_CAMPAIGN_HUD_STATE_V1: JSON.stringify({
          zone: 'Clearfell',
          act: 'ACT 1',
          objective: 'Kill Beira of the Rotten Pack',
          timerStartMs: T0 + 60_000 - 3_725_000,
          timerStopMs: null,
          timerRunning: true,
        }),
      },
    });
    await page.setViewportSize({ width: 380, height: 190 });
    await page.goto('/widget?widget=campaign-hud');
    await expect(page.locator('.hud-zone')).toHaveText('Clearfell');
    await expect(page.locator('.hud-time')).toHaveText('1:02:05');
    await expect(page.locator('.hud-time')).toHaveClass(/running/);
    await page.clock.runFor(1000);
    await expect(page.locator('.hud-time')).toHaveText('1:02:06');
    await page.screenshot({ path: 'test-results/screenshots/campaign-hud.png' });
    await host.deliver(
      'tm-campaign-hud',
      {
        zone: 'The Grelwood',
        act: 2,
        objective: '',
        timerStartMs: null,
        timerStopMs: null,
        timerRunning: false,
      },
      label,
    );
    await expect(page.locator('.hud-zone')).toHaveText('The Grelwood');
    await expect(page.locator('.hud-act')).toHaveText('Atto 2');
    await expect(page.locator('.hud-time')).toHaveCount(0);
    await expect(page.locator('.hud-objective')).toHaveCount(0);
  });

  test('without a state shows the waiting text', async ({ page, host }) => {
    await host.install({ store: { CW_CAMPAIGN_HUD_STATE_V1: '{' } });
    await page.goto('/widget?widget=campaign-hud');
    await expect(page.locator('.hud-waiting')).toHaveText(
      'Entra in una zona della Campagna e la vedrai qui.',
    );
  });
});

// Pictures of the campaign tabs at the window's default size and zoom (640 x 860 at 1.4), in
// both languages, for people to look at.
test.describe('campaign tabs, pictures', () => {
  test.use({ viewport: { width: 457, height: 614 }, deviceScaleFactor: 1.4 });
  for (const locale of ['it', 'en'] as const)
    test(`campaign tabs, ${locale}`, async ({ page, host }) => {
      await useLanguage(page, locale);
      await page.addInitScript(() => {
        localStorage.setItem(
          'TALLOWMARK_CAMPAIGN_AUTO_PROGRESS_POS_V2',
          JSON.stringify({ zoneId: 'act1_grelwood', objectiveId: null }),
        );
        localStorage.setItem(
          'TALLOWMARK_CAMPAIGN_PROGRESS_V1',
          JSON.stringify(['riv_1', 'riv_2', 'enc_1', 'enc_2', 'clf_2', 'clf_5']),
        );
        localStorage.setItem('PERMANENT_REWARDS_STATE_V2', JSON.stringify(['res_cold']));
        localStorage.setItem('PERMANENT_REWARDS_STATE_V2_AUTO', JSON.stringify(['res_cold']));
      });
      const now = T0 + 60_000;
      await start(
        page,
        host,
        {},
        {
          TALLOWMARK_CAMPAIGN_TIMER_V1: JSON.stringify({
            running: true,
            startMs: now - 1_000_000,
            stopMs: null,
            currentIndex: 1,
            segments: Array.from({ length: 6 }, (_, i) => ({
              start: i === 0 ? now - 1_000_000 : i === 1 ? now - 400_000 : null,
              end: i === 0 ? now - 400_000 : null,
            })),
          }),
          TALLOWMARK_TIMER_MODE_V1: 'campaign',
          CW_POE2_SESSION_STATS_V1: JSON.stringify({
            startMs: now - 3_000_000,
            lastMs: now,
            activeMs: 2_700_000,
            deaths: 2,
            character: 'Anna',
            levelFrom: 11,
            levelTo: 14,
            zones: {
              G1_4: { name: 'The Grelwood', ms: 1_500_000 },
              G1_2: { name: 'Clearfell', ms: 900_000 },
            },
            runs: [],
            current: { areaId: 'G1_4', name: 'The Grelwood', level: 14, seed: 1 },
            afk: false,
            unfocusedSinceMs: null,
          }),
        },
      );
      await page.evaluate(() => document.fonts.ready);
      await page.clock.runFor(500);
      await page.screenshot({ path: `test-results/screenshots/campaign-${locale}.png` });
      for (const tab of ['rewards', 'timer', 'session']) {
        await page.locator(`.view-tab[data-tab="${tab}"]`).click();
        await page.clock.runFor(300);
        await page.screenshot({ path: `test-results/screenshots/${tab}-${locale}.png` });
      }
    });
});

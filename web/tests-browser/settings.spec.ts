import { test, expect, pauseClock, useLanguage, type Host } from './fixtures';
import type { Page } from '@playwright/test';
import type { MockSetup } from './mock-host';
import { scriptAnswers, type Scripted } from './settings-model';

async function open(
  page: Page,
  host: Host,
  section: string,
  answers: Record<string, Scripted[]> = {},
  setup: MockSetup = {},
) {
  await useLanguage(page, 'en');
  await host.install({ status: { standalone: true }, ...setup, extra: { answers } });
  await scriptAnswers(host, ...Object.keys(answers));
  await page.goto('/');
  await page.locator('.tab-options-btn').click();
  await page.locator(`.settings-nav-btn[data-section="${section}"]`).click();
  await expect(page.locator(`.settings-content[data-section="${section}"]`)).toBeVisible();
}

const nav = (page: Page) =>
  page
    .locator('.settings-nav-group')
    .evaluateAll((groups) =>
      groups.map((g) => [
        g.getAttribute('data-group'),
        [...g.querySelectorAll('.settings-nav-btn')].map((b) => b.getAttribute('data-section')),
      ]),
    );

test('the panel remembers its section while the page lives, not across a restart', async ({
  page,
  host,
}) => {
  await open(page, host, 'about');
  expect(await nav(page)).toEqual([
    ['GENERAL', ['hotkeys', 'language', 'appearance', 'logFile']],
    ['IMPORT', ['importBuilds']],
    ['ABOUT', ['about']],
  ]);
  await page.getByRole('button', { name: 'Close settings' }).click();
  await expect(page.locator('.settings-overlay')).toHaveCount(0);
  await page.locator('.tab-options-btn').click();
  await expect(page.locator('.settings-nav-btn.active')).toHaveAttribute('data-section', 'about');
  // The gear closes it again with the section unchanged.
  await page.locator('.back-settings').click();
  await page.reload();
  await page.locator('.tab-options-btn').click();
  await expect(page.locator('.settings-nav-btn.active')).toHaveAttribute('data-section', 'hotkeys');
});

test('log file: Auto Detect that finds nothing, then finds the log', async ({ page, host }) => {
  await open(page, host, 'logFile', {
    detect_log_file: [
      { ok: null },
      { ok: '', delay: 300 },
      { error: 'no steam' },
      { ok: '/g/Client.txt' },
    ],
    read_log_tail: [{ ok: { lines: [], file_size: 4096, next_offset: 4096 } }],
  });
  const detect = page.locator('.log-auto-detect');
  const error = page.locator('.log-file-error');
  const notFound =
    'Log file not found: the game creates it the first time it starts. Start the game and the field fills in by itself, or use Browse.';
  await detect.click();
  await expect(error).toHaveText(notFound);
  // Pressing again clears the error first and holds the button while the host looks.
  await detect.click();
  await expect(error).toHaveCount(0);
  await expect(detect).toHaveText('...');
  await expect(detect).toBeDisabled();
  await expect(error).toHaveText(notFound);
  await expect(detect).toHaveText('Auto Detect');
  await detect.click();
  await expect(error).toHaveText(notFound);
  await detect.click();
  await expect(page.locator('.log-file-path')).toHaveValue('/g/Client.txt');
  await expect(page.locator('.log-watcher-status')).toHaveText(/Watching/);
  await expect(error).toHaveCount(0);
  const store = await host.store();
  expect(store.TALLOWMARK_POE2_LOG_FILE_PATH_V1).toBe('/g/Client.txt');
  expect(JSON.parse(store.TALLOWMARK_POE2_LOG_WATCHER_V1)).toMatchObject({ offset: 4096 });
  // The watcher starts at the end; the log follow-up then scans the file from its start.
  const tails = (await host.calls('read_log_tail')).map((c) => c.args);
  expect(tails[0]).toEqual({ path: '/g/Client.txt', fromByte: 9007199254740991 });
  expect(tails.slice(1).every((a) => a.fromByte === 0 && a.path === '/g/Client.txt')).toBe(true);
  expect((await host.calls('detect_log_file')).map((c) => c.args)).toEqual(
    Array(4).fill({ game: 'poe2' }),
  );

  await page.locator('.log-clear').click();
  await expect(page.locator('.log-file-path')).toHaveValue('');
  await expect(page.locator('.log-watcher-status')).toHaveCount(0);
  await expect(page.locator('.log-clear')).toHaveCount(0);
  await expect
    .poll(async () => (await host.store()).TALLOWMARK_POE2_LOG_FILE_PATH_V1)
    .toBeUndefined();
  expect((await host.store()).TALLOWMARK_POE2_LOG_WATCHER_V1).toBeUndefined();
});

test('log file: Browse runs the dialog off top, adopts a file, and reports a failing dialog', async ({
  page,
  host,
}) => {
  await open(page, host, 'logFile', {
    'plugin:dialog|open': [
      { ok: null },
      { ok: ['/a', '/b'] },
      { error: 'portal gone' },
      { ok: '/x/Client.txt' },
    ],
    read_log_tail: [{ ok: { lines: [], file_size: 10, next_offset: 10 } }],
  });
  const browse = page.locator('.log-browse');
  await browse.click();
  await browse.click();
  await expect.poll(async () => (await host.calls('plugin:dialog|open')).length).toBe(2);
  await expect(page.locator('.log-file-path')).toHaveValue('');
  await browse.click();
  await expect(page.locator('.log-file-error')).toHaveText('Failed to open file picker.');
  await browse.click();
  await expect(page.locator('.log-file-error')).toHaveCount(0);
  await expect(page.locator('.log-file-path')).toHaveValue('/x/Client.txt');
  await expect(page.locator('.log-file-path')).toHaveAttribute('title', '/x/Client.txt');
  expect((await host.calls('plugin:dialog|open'))[0].args).toEqual({
    multiple: false,
    directory: false,
    filters: [
      { name: 'Log Files', extensions: ['log', 'txt'] },
      { name: 'All Files', extensions: ['*'] },
    ],
  });
  // Every dialog, the failing one too, runs with always-on-top lifted and put back after.
  const around = (await host.calls())
    .map((c) => (c.cmd === 'plugin:window|set_always_on_top' ? `top ${c.args.value}` : c.cmd))
    .filter((c) => /^top |dialog\|open|set_focus/.test(c));
  expect(around).toEqual(
    Array(4)
      .fill(['top false', 'plugin:dialog|open', 'top true', 'plugin:window|set_focus'])
      .flat(),
  );
});

test('build folder: detection, a folder that cannot be listed, choosing and clearing', async ({
  page,
  host,
}) => {
  const entry = { name: 'Lich', author: '', path: '/b/Lich.build', ascendancy: 'Lich' };
  await open(page, host, 'importBuilds', {
    detect_build_folder: [{ ok: null }, { error: 'denied' }, { ok: '/docs/BuildPlanner' }],
    list_build_files: [{ error: 'Permission denied' }, { ok: [entry, entry] }],
    'plugin:dialog|open': [{ ok: '/other/builds' }],
  });
  const detect = page.locator('.build-folder-detect');
  const error = page.locator('.build-folder-error');
  await detect.click();
  await expect(error).toHaveText('Default build folder not found — choose it manually.');
  await detect.click();
  await expect(error).toHaveText('Default build folder not found — choose it manually.');
  await detect.click();
  await expect(page.locator('.folder-path')).toHaveText('/docs/BuildPlanner');
  await expect(page.locator('.builds-found')).toHaveText('0 builds found');
  await expect(error).toHaveText("Couldn't read build folder.");
  expect((await host.store()).TALLOWMARK_BUILD_FOLDER_V1).toBe('/docs/BuildPlanner');
  await page.locator('.build-folder-choose').click();
  await expect(page.locator('.folder-path')).toHaveText('/other/builds');
  await expect(page.locator('.builds-found')).toHaveText('2 builds found');
  await expect(error).toHaveCount(0);
  expect((await host.calls('list_build_files')).map((c) => c.args)).toEqual([
    { dir: '/docs/BuildPlanner' },
    { dir: '/other/builds' },
  ]);
  expect((await host.calls('plugin:dialog|open'))[0].args).toEqual({
    multiple: false,
    directory: true,
  });
  await page.locator('.build-folder-clear').click();
  await expect(page.locator('.builds-found')).toHaveCount(0);
  await expect(page.getByText('Not set')).toBeVisible();
  await expect.poll(async () => (await host.store()).TALLOWMARK_BUILD_FOLDER_V1).toBeUndefined();
});

test('importing pasted text and a build file, with their errors', async ({ page, host }) => {
  await pauseClock(page);
  await open(
    page,
    host,
    'importBuilds',
    { 'plugin:dialog|open': [{ ok: '/gone.build' }, { ok: '/b/Lich.build' }] },
    {
      store: { TALLOWMARK_BUILD_ACTIVE_PATH_V1: '/b/old.build' },
      files: {
        '/b/Lich.build': JSON.stringify({ name: '', ascendancy: 'Lich' }),
      },
    },
  );
  const input = page.locator('.pob-input');
  const importButton = page.locator('.build-import');
  const error = page.locator('.build-import-error');
  await expect(importButton).toBeDisabled();
  await input.fill('   \n  ');
  await expect(importButton).toBeDisabled();
  await input.fill('not, a build');
  await importButton.click();
  await expect(error).toHaveText(
    'That is not a build: paste a Path of Building code, a pastebuild.net link or a .build file.',
  );
  await expect(input).toHaveValue('not, a build');

  await input.fill(
    JSON.stringify({
      v: 1,
      app: 'Wickmere',
      build: {
        buildName: 'Ember Lich',
        className: 'Witch',
        level: 92,
        skillSets: [],
        itemSets: [],
      },
    }),
  );
  await importButton.click();
  await expect(importButton).toHaveText('✓ Imported');
  await expect(input).toHaveValue('');
  await expect(error).toHaveCount(0);
  await expect(page.locator('.pob-current')).toHaveText(/Imported:\s*Ember Lich · Lv 92\s*PoB/);
  await expect
    .poll(async () => (await host.store()).TALLOWMARK_BUILD_ACTIVE_PATH_V1)
    .toBeUndefined();
  expect(
    await page.evaluate(() => JSON.parse(localStorage.getItem('TALLOWMARK_POB_BUILD_V1')!)),
  ).toMatchObject({ buildName: 'Ember Lich' });
  await page.clock.runFor(2900);
  await expect(importButton).toHaveText('✓ Imported');
  await page.clock.runFor(200);
  await expect(importButton).toHaveText('Import Build');

  const browse = page.locator('.build-browse');
  await browse.click();
  await expect(error).toHaveText('Couldn’t read this file.');
  await browse.click();
  await expect(error).toHaveCount(0);
  await expect(page.locator('.pob-current')).toHaveText(/Imported:\s*Lich\s*GGG/);
  expect((await host.calls('plugin:dialog|open'))[0].args).toEqual({
    multiple: false,
    directory: false,
    filters: [
      { name: 'Build Files', extensions: ['build', 'json'] },
      { name: 'All Files', extensions: ['*'] },
    ],
  });

  // Clear holds the build for undo.
  await page.locator('.build-clear').click();
  await expect(page.locator('.pob-current')).toHaveCount(0);
  await page.locator('.undo-bar button').click();
  await expect(page.locator('.pob-current')).toHaveText(/Lich/);
});

test('the import text and the section survive closing the panel', async ({ page, host }) => {
  await open(page, host, 'importBuilds');
  await page.locator('.pob-input').fill('half a code');
  await page.locator('.back-settings').click();
  await page.locator('.tab-options-btn').click();
  await expect(page.locator('.pob-input')).toHaveValue('half a code');
});

for (const [value, text, fill] of [
  ['0.05', '5%', '0'],
  ['0.9', '90%', '100'],
  ['0.45', '45%', '47'],
] as const) {
  test(`the click-through slider at ${value} shows ${text}`, async ({ page, host }) => {
    await open(page, host, 'hotkeys');
    const slider = page.getByRole('slider', { name: 'Click-through opacity' });
    await slider.fill(value);
    await expect(page.locator('.ct-opacity-section .settings-range-value')).toHaveText(text);
    await expect(slider).toHaveAttribute('data-fill', fill);
    expect(await page.evaluate(() => localStorage.getItem('TALLOWMARK_CT_OPACITY_V1'))).toBe(value);
  });
}

test('appearance: theme, scale, capture hiding and the Discord switch', async ({ page, host }) => {
  await open(page, host, 'appearance', {}, { failing: { set_capture_hidden: 'no compositor' } });
  await page.locator('.theme-option[data-theme-id="aldur"]').click();
  await expect(page.locator('.theme-option.active')).toHaveAttribute('data-theme-id', 'aldur');
  await expect(page.locator('html')).toHaveAttribute('data-theme', 'aldur');
  const scale = page.getByRole('slider', { name: 'Font Size' });
  await scale.fill('2');
  await expect(page.locator('.ui-scale .settings-range-value')).toHaveText('200%');
  await expect(scale).toHaveAttribute('data-fill', '100');
  expect((await host.calls('plugin:webview|set_webview_zoom')).at(-1)?.args).toEqual({ value: 2 });
  const capture = page.locator('.capture-hidden');
  await capture.check();
  await expect(capture).toBeChecked();
  expect(await page.evaluate(() => localStorage.getItem('CW_CAPTURE_HIDDEN_V1'))).toBe('true');
  expect((await host.calls('set_capture_hidden')).map((c) => c.args)).toEqual([{ hidden: true }]);
  const discord = page.locator('.discord-presence');
  await expect(discord).not.toBeChecked();
  await discord.check();
  await expect
    .poll(() => page.evaluate(() => localStorage.getItem('CW_DISCORD_PRESENCE_V1')))
    .toBe('true');
});

test('about: version, credits links and a manual check', async ({ page, host }) => {
  await open(page, host, 'about', {
    'plugin:updater|check': [
      { ok: null },
      { error: 'timed out', delay: 200 },
      { ok: { rid: 4, version: '1.0.13' } },
    ],
  });
  await expect(page.locator('.about-version')).toHaveText('Version 1.0.12');
  const check = page.locator('.update-check');
  const status = page.locator('.about-status');
  // The background check at mount took the first answer.
  await expect.poll(async () => (await host.calls('plugin:updater|check')).length).toBe(1);
  await check.click();
  await expect(check).toHaveText('Checking…');
  await expect(check).toBeDisabled();
  await expect(status).toHaveText('Check failed. Try again later.');
  await check.click();
  await expect(status).toHaveText('Update v1.0.13 available');
  await expect(page.locator('.update-install')).toHaveText('Install');
  await expect(page.locator('.update-new')).toBeVisible();
  expect((await host.calls('plugin:updater|check')).map((c) => c.args)).toEqual(
    Array(3).fill({ timeout: 15000 }),
  );
  await page.locator('.about-site').click();
  await page.locator('.about-credits-page').click();
  const urls = (await host.calls('plugin:opener|open_url')).map((c) => c.args.url as string);
  expect(urls).toHaveLength(2);
  for (const url of urls) expect(url).toMatch(/^https:\/\/cinderwell\.it\//);
});

test('a manual check that finds nothing says so', async ({ page, host }) => {
  await open(page, host, 'about', { 'plugin:updater|check': [{ ok: null }] });
  await page.locator('.update-check').click();
  await expect(page.locator('.about-status')).toHaveText("You're on the latest version.");
  await expect(page.locator('.update-install')).toHaveCount(0);
  await expect(page.locator('.update-new')).toHaveCount(0);
});

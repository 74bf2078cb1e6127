import { test, expect, useLanguage, type Host } from './fixtures';
import type { Page } from '@playwright/test';
import type { MockSetup } from './mock-host';
import { modelShortcuts, scriptAnswers, type Scripted } from './settings-model';

const MONITOR = {
  name: 'Xvfb',
  position: { x: 0, y: 0 },
  size: { width: 1920, height: 1080 },
  workArea: { position: { x: 0, y: 32 }, size: { width: 1920, height: 1048 } },
  scaleFactor: 1,
};

async function firstStart(
  page: Page,
  host: Host,
  setup: MockSetup = {},
  answers: Record<string, Scripted[]> = {},
) {
  await useLanguage(page, 'en');
  await host.install({
    firstStart: true,
    ...setup,
    extra: {
      answers: { 'plugin:window|current_monitor': [{ ok: MONITOR }], ...answers },
      shortcuts: { registered: {}, log: [] },
    },
  });
  await scriptAnswers(host, 'plugin:window|current_monitor', ...Object.keys(answers));
  await modelShortcuts(host);
  await page.goto('/');
  await expect(page.locator('.onboarding-overlay')).toBeVisible();
}

const positions = async (host: Host) =>
  (await host.calls('plugin:window|set_position')).map((c) => c.args);

test('step 1: Skip while no log is set, Next once Auto Detect finds it, Clear brings Skip back', async ({
  page,
  host,
}) => {
  await firstStart(
    page,
    host,
    {},
    {
      detect_log_file: [{ ok: '/g/logs/Client.txt' }],
      read_log_tail: [{ ok: { lines: [], file_size: 1, next_offset: 1 } }],
    },
  );
  await expect(page.locator('.onboarding-step-label')).toHaveText('Step 1 of 2');
  // Nothing else of the page shows meanwhile.
  await expect(page.locator('.view-tab, .waiting-screen')).toHaveCount(0);
  const skip = page.locator('.onboarding-skip');
  const next = page.locator('.onboarding-next');
  const detect = page.locator('.log-auto-detect');
  await expect(skip).toBeVisible();
  await expect(next).toBeDisabled();
  await expect(detect).toHaveClass(/btn-primary/);
  await detect.click();
  await expect(page.locator('.onboarding-log-file-path')).toHaveValue('/g/logs/Client.txt');
  await expect(skip).toHaveCount(0);
  await expect(next).toBeEnabled();
  await expect(detect).toHaveClass(/btn-ghost/);
  await page.locator('.log-clear').click();
  await expect(skip).toBeVisible();
  await expect(next).toBeDisabled();
  await skip.click();
  await expect(page.locator('.onboarding-step-label')).toHaveText('Step 2 of 2');
  await expect(page.locator('.hotkey-row')).toHaveCount(9);
  await page.locator('.onboarding-back').click();
  await expect(page.locator('.onboarding-step-label')).toHaveText('Step 1 of 2');
});

test('finishing stores the mark and moves the window to the left edge of its work area', async ({
  page,
  host,
}) => {
  await firstStart(page, host);
  // The settings key works meanwhile; the panel shows once the guide is done.
  await page.keyboard.press('Control+Shift+Comma');
  await page.locator('.onboarding-skip').click();
  await page.locator('.onboarding-finish').click();
  await expect(page.locator('.onboarding-overlay')).toHaveCount(0);
  await expect(page.locator('.settings-overlay')).toBeVisible();
  expect((await host.store()).TALLOWMARK_ONBOARDING_COMPLETE_V1).toBe('1');
  await expect.poll(() => positions(host)).toEqual([{ value: { x: 16, y: 126 } }]);
  expect(
    JSON.parse(await page.evaluate(() => localStorage.getItem('TALLOWMARK_HOTKEYS_V1')!)),
  ).toMatchObject({
    toggleClickThrough: 'Ctrl+Shift+C',
  });
});

test('bounds kept from an earlier start leave the window where it is', async ({ page, host }) => {
  await firstStart(page, host, {
    store: { TALLOWMARK_WINDOW_BOUNDS_V1: '{"x":300,"y":200,"width":640,"height":860}' },
  });
  await page.locator('.onboarding-skip').click();
  await page.locator('.onboarding-finish').click();
  await expect(page.locator('.onboarding-overlay')).toHaveCount(0);
  expect((await host.store()).TALLOWMARK_ONBOARDING_COMPLETE_V1).toBe('1');
  // The placement read the bounds (once at start, once when finishing) and stopped there.
  await expect
    .poll(async () =>
      (await host.calls('store_get')).filter((c) => c.args.key === 'TALLOWMARK_WINDOW_BOUNDS_V1'),
    )
    .toHaveLength(2);
  expect(await positions(host)).toEqual([]);
});

for (const [userFirst, byPlayer, name] of [
  [false, false, 'the window made on its own do not count'],
  [true, false, 'after the user touched the page count'],
  [false, true, 'the host tells the player started count before any press'],
] as const) {
  test(`bounds saved from a move ${name}`, async ({ page, host }) => {
    await firstStart(page, host);
    if (userFirst) await page.locator('.onboarding-step-label').click();
    await host.update((state) => {
      state.position = { x: 40, y: 60 };
    });
    await host.deliver('shell://moved', byPlayer ? { x: 40, y: 60, byPlayer } : { x: 40, y: 60 });
    await expect
      .poll(async () => (await host.store()).TALLOWMARK_WINDOW_BOUNDS_V1)
      .toBe('{"x":40,"y":60,"width":640,"height":860}');
    await page.locator('.onboarding-skip').click();
    await page.locator('.onboarding-finish').click();
    await expect(page.locator('.onboarding-overlay')).toHaveCount(0);
    if (userFirst || byPlayer) {
      await expect
        .poll(async () => (await host.store()).TALLOWMARK_ONBOARDING_COMPLETE_V1)
        .toBe('1');
      expect(await positions(host)).toEqual([]);
    } else {
      await expect.poll(() => positions(host)).toEqual([{ value: { x: 16, y: 126 } }]);
    }
  });
}

for (const [name, stored, message] of [
  ['an unusable chord', { toggleHidden: 'A' }, 'Invalid hotkey for Hide/show overlay'],
  [
    'a chord used twice',
    { toggleHidden: 'ctrl+shift+c' },
    'Duplicate hotkey Ctrl+Shift+C (Toggle click-through mode / Hide/show overlay)',
  ],
] as const) {
  test(`${name} keeps the guide open until it is corrected`, async ({ page, host }) => {
    await page.addInitScript(
      (stored) => localStorage.setItem('TALLOWMARK_HOTKEYS_V1', stored),
      JSON.stringify(stored),
    );
    await firstStart(page, host);
    await page.locator('.onboarding-skip').click();
    const finish = page.locator('.onboarding-finish');
    await finish.click();
    await expect(page.locator('.hotkey-message')).toHaveText(message);
    await expect(page.locator('.onboarding-step-label')).toHaveText('Step 2 of 2');
    expect((await host.store()).TALLOWMARK_ONBOARDING_COMPLETE_V1).toBeUndefined();
    expect(await positions(host)).toEqual([]);
    await page.locator('.hotkey-capture-btn[data-action="toggleHidden"]').click();
    await page.keyboard.press('Control+Alt+H');
    await expect(page.locator('.hotkey-capture-btn[data-action="toggleHidden"]')).toHaveText(
      'Ctrl+Alt+H',
    );
    await expect(page.locator('.hotkey-message')).toHaveCount(0);
    await finish.click();
    await expect(page.locator('.onboarding-overlay')).toHaveCount(0);
    expect((await host.store()).TALLOWMARK_ONBOARDING_COMPLETE_V1).toBe('1');
  });
}

test('a start after finishing goes straight to the page', async ({ page, host }) => {
  await useLanguage(page, 'en');
  await host.install({ firstStart: true, store: { TALLOWMARK_ONBOARDING_COMPLETE_V1: '1' } });
  await page.goto('/');
  await expect(page.locator('.waiting-screen')).toBeVisible();
  await expect
    .poll(async () => (await host.calls('store_get')).map((c) => c.args.key))
    .toContain('TALLOWMARK_ONBOARDING_COMPLETE_V1');
  await expect(page.locator('.onboarding-overlay')).toHaveCount(0);
});

test('the notice of taken hot keys waits until the guide is done', async ({ page, host }) => {
  await useLanguage(page, 'en');
  await host.install({
    firstStart: true,
    extra: {
      answers: { 'plugin:window|current_monitor': [{ ok: MONITOR }] },
      shortcuts: { registered: {}, log: [], takenBy: ['CommandOrControl+Shift+J'] },
    },
  });
  await scriptAnswers(host, 'plugin:window|current_monitor');
  await modelShortcuts(host);
  await page.goto('/');
  await page.locator('.onboarding-skip').click();
  // The guide's own line says it; the page's bar stays hidden meanwhile.
  await expect(page.locator('.hotkey-message')).toHaveText(
    'Another program already uses Ctrl+Shift+J.',
  );
  await expect(page.locator('.hotkeys-taken')).toHaveCount(0);
  await page.locator('.onboarding-finish').click();
  await expect(page.locator('.hotkeys-taken')).toHaveText(
    /Another program already uses Ctrl\+Shift\+J\./,
  );
});

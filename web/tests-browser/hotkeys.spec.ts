import { test, expect, useLanguage, type Host } from './fixtures';
import type { Page } from '@playwright/test';
import { modelShortcuts, pressShortcut, shortcuts } from './settings-model';

const GLOBAL = [
  'CommandOrControl+Shift+C',
  'CommandOrControl+Shift+H',
  'CommandOrControl+Shift+T',
  'CommandOrControl+Shift+X',
  'CommandOrControl+Shift+Z',
  'CommandOrControl+Shift+Y',
  'CommandOrControl+Shift+J',
];

async function start(
  page: Page,
  host: Host,
  extra: { takenBy?: string[]; registerDelays?: Record<string, number> } = {},
  setup: Parameters<Host['install']>[0] = {},
) {
  await useLanguage(page, 'en');
  await page.addInitScript(() => {
    const fired: string[] = [];
    (window as unknown as { __fired: string[] }).__fired = fired;
    window.addEventListener('cw-hotkey', (e) => fired.push((e as CustomEvent<string>).detail));
  });
  await host.install({
    status: { standalone: true },
    ...setup,
    extra: { shortcuts: { registered: {}, log: [], ...extra } },
  });
  await modelShortcuts(host);
  await page.goto('/');
  await expect(page.locator('.app-shell')).toBeVisible();
}

const fired = (page: Page) =>
  page.evaluate(() => [...(window as unknown as { __fired: string[] }).__fired]);

async function openHotkeys(page: Page) {
  await page.locator('.tab-options-btn').click();
  await expect(page.locator('.settings-content[data-section="hotkeys"]')).toBeVisible();
}

const row = (page: Page, id: string) => page.locator(`.hotkey-capture-btn[data-action="${id}"]`);
const storedHotkeys = (page: Page) =>
  page.evaluate(() => JSON.parse(localStorage.getItem('TALLOWMARK_HOTKEYS_V1') ?? 'null'));

test('every global hot key is registered at start, the in-window ones never', async ({
  page,
  host,
}) => {
  await start(page, host);
  await expect.poll(async () => Object.keys((await shortcuts(host)).registered)).toEqual(GLOBAL);
  expect(
    (await host.calls('plugin:global-shortcut|register')).map((c) => c.args.shortcuts),
  ).toEqual(GLOBAL.map((a) => [a]));
});

test('a combination another program takes is rolled back with the taken notice', async ({
  page,
  host,
}) => {
  await start(page, host, { takenBy: ['CommandOrControl+Alt+K'] });
  await expect.poll(async () => Object.keys((await shortcuts(host)).registered)).toHaveLength(7);
  await openHotkeys(page);
  await row(page, 'toggleHidden').click();
  await expect(row(page, 'toggleHidden')).toHaveText('Press a key combo…');
  await expect(row(page, 'toggleHidden')).toHaveClass(/recording/);
  // The capture frees every combination so the keys reach the window.
  await expect.poll(async () => Object.keys((await shortcuts(host)).registered)).toEqual([]);
  await page.keyboard.down('Control');
  await expect(row(page, 'toggleHidden')).toHaveText('Ctrl+…');
  await page.keyboard.down('Alt');
  await expect(row(page, 'toggleHidden')).toHaveText('Ctrl+Alt+…');
  await page.keyboard.press('k');
  await page.keyboard.up('Alt');
  await page.keyboard.up('Control');
  await expect(page.locator('.hotkey-message')).toHaveText(
    'Another program already uses Ctrl+Alt+K.',
  );
  await expect(row(page, 'toggleHidden')).toHaveText('Ctrl+Shift+H');
  await expect.poll(async () => Object.keys((await shortcuts(host)).registered)).toHaveLength(7);
  expect((await storedHotkeys(page)).toggleHidden).toBe('Ctrl+Shift+H');
  const log = (await shortcuts(host)).log;
  expect(log).toContain('refused CommandOrControl+Alt+K');
  expect(log.at(-1)).toBe('register CommandOrControl+Shift+H');
  // The rolled-back bindings hold, so nothing stays taken and no bar comes up.
  await expect(page.locator('.hotkeys-taken')).toHaveCount(0);
});

test('a chord taken from another action swaps the two and registers both', async ({
  page,
  host,
}) => {
  await start(page, host);
  await openHotkeys(page);
  await row(page, 'toggleHidden').click();
  await page.keyboard.press('Control+Shift+C');
  await expect(row(page, 'toggleHidden')).toHaveText('Ctrl+Shift+C');
  await expect(row(page, 'toggleClickThrough')).toHaveText('Ctrl+Shift+H');
  await expect
    .poll(async () => (await storedHotkeys(page))?.toggleClickThrough)
    .toBe('Ctrl+Shift+H');
  expect((await storedHotkeys(page)).toggleHidden).toBe('Ctrl+Shift+C');
  await expect
    .poll(async () => Object.keys((await shortcuts(host)).registered).sort())
    .toEqual([...GLOBAL].sort());
  await expect(page.locator('.hotkey-message')).toHaveCount(0);
  // The new owner of the combination runs the new action.
  await pressShortcut(host, 'CommandOrControl+Shift+C');
  await expect.poll(() => fired(page)).toEqual(['toggleHidden']);
});

test('unusable chords are refused while capturing; Escape ends the capture', async ({
  page,
  host,
}) => {
  await start(page, host);
  await openHotkeys(page);
  await row(page, 'copyRegex').click();
  for (const chord of ['Shift+A', 'a', 'Control+Shift+Minus']) {
    await page.keyboard.press(chord);
    await expect(page.locator('.hotkey-message')).toHaveText(
      'Use Ctrl or Alt with a letter or a number. The F1 to F12 keys and the numpad also work on their own.',
    );
    await expect(row(page, 'copyRegex')).toHaveClass(/recording/);
  }
  await page.keyboard.press('Escape');
  await expect(row(page, 'copyRegex')).not.toHaveClass(/recording/);
  await expect(row(page, 'copyRegex')).toHaveText('Ctrl+Shift+Y');
  await expect(page.locator('.hotkey-message')).toHaveCount(0);
  await expect.poll(async () => Object.keys((await shortcuts(host)).registered)).toHaveLength(7);
  await row(page, 'copyRegex').click();
  // F13 to F24 have no name in the test keyboard: the event is sent as the browser would.
  await page.evaluate(() => {
    for (const type of ['keydown', 'keyup'])
      window.dispatchEvent(new KeyboardEvent(type, { key: 'F20', code: 'F20' }));
  });
  await expect(row(page, 'copyRegex')).toHaveText('F20');
  await expect.poll(async () => (await shortcuts(host)).registered).toHaveProperty('F20');
});

test('the registration queue stays in order when answers come back out of order', async ({
  page,
  host,
}) => {
  // The first pass's first answer is slow; a reset queued behind it must wait for the whole pass.
  await start(page, host, { registerDelays: { 'CommandOrControl+Shift+C': 400 } });
  await openHotkeys(page);
  await page.getByRole('button', { name: 'Reset Defaults' }).click();
  await expect.poll(async () => Object.keys((await shortcuts(host)).registered)).toHaveLength(7);
  const calls = (await host.calls()).filter((c) => c.cmd.startsWith('plugin:global-shortcut|'));
  for (let i = 1; i < calls.length; i++) {
    expect(calls[i].start, `${calls[i].cmd} after ${calls[i - 1].cmd}`).toBeGreaterThanOrEqual(
      calls[i - 1].end!,
    );
  }
  expect((await shortcuts(host)).log).toEqual(GLOBAL.map((a) => `register ${a}`));
});

test('a guarded action runs when the front check fails', async ({ page, host }) => {
  await start(
    page,
    host,
    {},
    { failing: { game_or_app_in_front: 'Command game_or_app_in_front not found' } },
  );
  await expect.poll(async () => Object.keys((await shortcuts(host)).registered)).toHaveLength(7);
  await pressShortcut(host, 'CommandOrControl+Shift+T');
  await expect.poll(() => fired(page)).toEqual(['toggleCampaignTimer']);
  expect((await host.calls('game_or_app_in_front')).map((c) => c.args)).toEqual([
    { withoutGame: true },
  ]);
});

test('a guarded action does nothing while neither the game nor the program is in front', async ({
  page,
  host,
}) => {
  await host.handle('game_or_app_in_front', () => ({ ok: false }));
  await start(page, host, {}, { status: { standalone: false } });
  await expect.poll(async () => Object.keys((await shortcuts(host)).registered)).toHaveLength(7);
  await pressShortcut(host, 'CommandOrControl+Shift+X');
  await expect
    .poll(async () => (await host.calls('game_or_app_in_front')).map((c) => c.args))
    .toEqual([{ withoutGame: false }]);
  // An action without the guard asks nothing and acts at once.
  await pressShortcut(host, 'CommandOrControl+Shift+H');
  await expect.poll(() => fired(page)).toEqual(['toggleHidden']);
  await expect.poll(() => host.cmds()).toContain('plugin:window|hide');
  expect((await host.calls('game_or_app_in_front')).length).toBe(1);
});

test('in-window keys act on the page, not while typing in a field', async ({ page, host }) => {
  await start(page, host);
  await expect(page.locator('.view-tab').first()).toBeVisible();
  await page.locator('.view-tab').first().focus();
  await page.keyboard.press('Control+Shift+Comma');
  await expect(page.locator('.settings-overlay')).toBeVisible();
  const field = page.locator('.trigger-add-input');
  await field.focus();
  await page.keyboard.press('Control+Shift+Comma');
  await expect(page.locator('.settings-overlay')).toBeVisible();
  // The status poll asks for the overlay status every second as well, so the refresh shows in
  // the actions the page announces, not in the number of status calls.
  await page.keyboard.press('Control+Shift+R');
  await page.locator('.back-settings').focus();
  await page.keyboard.press('Control+Shift+R');
  await expect.poll(() => fired(page)).toEqual(['toggleSettings', 'refreshStatus']);
  await page.keyboard.press('Control+Shift+Comma');
  await expect(page.locator('.settings-overlay')).toHaveCount(0);
  expect(await fired(page)).toEqual(['toggleSettings', 'refreshStatus', 'toggleSettings']);
});

test('the notice of taken hot keys: its text, dismissing it, and Change', async ({
  page,
  host,
}) => {
  await start(page, host, {
    takenBy: ['CommandOrControl+Shift+C', 'CommandOrControl+Shift+H'],
  });
  const notice = page.locator('.hotkeys-taken');
  await expect(notice).toHaveText(/^Another program already uses Ctrl\+Shift\+C, Ctrl\+Shift\+H\./);
  await notice.getByRole('button', { name: 'Close' }).click();
  await expect(notice).toHaveCount(0);
  expect((await host.store()).CW_HOTKEYS_TAKEN_SEEN_V1).toBe('Ctrl+Shift+C, Ctrl+Shift+H');
  // The settings show the same text as the hot-key message.
  await openHotkeys(page);
  await expect(page.locator('.hotkey-message')).toHaveText(
    'Another program already uses Ctrl+Shift+C, Ctrl+Shift+H.',
  );
});

for (const [taken, shown] of [
  [['CommandOrControl+Shift+C', 'CommandOrControl+Shift+H'], false],
  [['CommandOrControl+Shift+C'], true],
] as const) {
  test(`with the taken set acknowledged before, ${taken.length} taken shows the bar: ${shown}`, async ({
    page,
    host,
  }) => {
    await start(
      page,
      host,
      { takenBy: [...taken] },
      { store: { CW_HOTKEYS_TAKEN_SEEN_V1: 'Ctrl+Shift+C, Ctrl+Shift+H' } },
    );
    await expect
      .poll(async () => (await shortcuts(host)).log)
      .toContain('register CommandOrControl+Shift+J');
    await expect
      .poll(async () => (await host.calls('store_get')).map((c) => c.args.key))
      .toContain('CW_HOTKEYS_TAKEN_SEEN_V1');
    const notice = page.locator('.hotkeys-taken');
    if (!shown) {
      await expect(notice).toHaveCount(0);
      return;
    }
    await expect(notice).toHaveText(/^Another program already uses Ctrl\+Shift\+C\./);
    await notice.getByRole('button', { name: 'Change' }).click();
    await expect(page.locator('.settings-content[data-section="hotkeys"]')).toBeVisible();
    await expect(notice).toHaveCount(0);
    expect((await host.store()).CW_HOTKEYS_TAKEN_SEEN_V1).toBe('Ctrl+Shift+C');
  });
}

test('trigger keys are checked, stored and pushed to the host', async ({ page, host }) => {
  await start(page, host);
  await openHotkeys(page);
  const field = page.locator('.trigger-add-input');
  const pushed = async () => (await host.calls('set_overlay_triggers')).map((c) => c.args.chords);
  await expect.poll(pushed).toEqual([[]]);
  await field.fill('I');
  await field.press('Enter');
  await field.fill('ctrl+u');
  await page.getByRole('button', { name: 'Add', exact: true }).click();
  await field.fill('Meta+K');
  await field.press('Enter');
  const plain = { ctrl: false, shift: false, alt: false };
  await expect.poll(pushed).toEqual([
    [],
    [{ vk: 73, ...plain }],
    [
      { vk: 73, ...plain },
      { vk: 85, ...plain, ctrl: true },
    ],
    [
      { vk: 73, ...plain },
      { vk: 85, ...plain, ctrl: true },
      { vk: 75, ...plain },
    ],
  ]);
  await expect(page.locator('.trigger-chip-key')).toHaveText(['I', 'Ctrl+U', 'Meta+K']);
  for (const [text, message] of [
    ['i', 'Trigger key already added: I'],
    ['F13', 'Invalid trigger key combo.'],
    ['ArrowUp', 'Invalid trigger key combo.'],
  ]) {
    await field.fill(text);
    await field.press('Enter');
    await expect(page.locator('.trigger-message')).toHaveText(message);
  }
  await expect(field).toHaveValue('ArrowUp');
  await page.getByRole('button', { name: 'Remove trigger Ctrl+U' }).click();
  await expect(page.locator('.trigger-message')).toHaveCount(0);
  await page.locator('.trigger-mode-select').selectOption('toggle');
  expect(
    await page.evaluate(() => JSON.parse(localStorage.getItem('TALLOWMARK_TRIGGERS_V1')!)),
  ).toEqual({ mode: 'toggle', keys: ['I', 'Meta+K'] });
  expect((await pushed()).length).toBe(5);
  // In toggle mode a trigger flips the window: shown, so it hides.
  await host.deliver('overlay-trigger');
  await expect.poll(() => host.cmds()).toContain('plugin:window|hide');
  expect(await host.cmds()).toContain('plugin:window|is_visible');
});

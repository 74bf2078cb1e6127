import { test, expect } from './fixtures';

test.describe('main page start-up', () => {
  test('a stored first-game mode becomes the second game and the host is told', async ({
    page,
    host,
  }) => {
    await host.install({ store: { TALLOWMARK_GAME_MODE_V1: 'poe1' } });
    await page.goto('/');
    await expect
      .poll(async () => (await host.calls('set_active_game')).map((c) => c.args))
      .toEqual([{ game: 'poe2' }]);
    expect((await host.store()).TALLOWMARK_GAME_MODE_V1).toBe('poe2');
  });

  for (const [stored, sent] of [
    ['true', [{ hidden: true }]],
    ['1', []],
    [null, []],
  ] as const) {
    test(`stored capture hiding ${stored} sends ${JSON.stringify(sent)}`, async ({
      page,
      host,
    }) => {
      if (stored !== null)
        await page.addInitScript((v) => localStorage.setItem('CW_CAPTURE_HIDDEN_V1', v), stored);
      await host.install();
      await page.goto('/');
      await expect(page.locator('.app-shell')).toBeVisible();
      await expect(page.locator('.app-version')).toHaveText('v1.0.12');
      expect((await host.calls('set_capture_hidden')).map((c) => c.args)).toEqual(sent);
    });
  }

  for (const [mode, expected] of [
    [null, ['plugin:window|hide']],
    ['{"mode":"hideOnly","keys":[]}', ['plugin:window|hide']],
    ['{"mode":"toggle","keys":[]}', ['plugin:window|is_visible', 'plugin:window|hide']],
  ] as const) {
    test(`overlay-trigger with trigger settings ${mode}`, async ({ page, host }) => {
      if (mode !== null)
        await page.addInitScript((v) => localStorage.setItem('TALLOWMARK_TRIGGERS_V1', v), mode);
      await host.install({ status: { standalone: true } });
      await page.goto('/');
      await expect(page.locator('.app-shell')).toBeVisible();
      await expect
        .poll(async () => (await host.calls('plugin:event|listen')).map((c) => c.args.event))
        .toContain('overlay-trigger');
      await host.deliver('overlay-trigger', null);
      await expect
        .poll(async () => (await host.cmds()).filter((c) => /\|(hide|show|is_visible)$/.test(c)))
        .toEqual(expected);
    });
  }

  for (const [name, lead, rest] of [
    ['CW Wickmere', 'CW', 'Wickmere'],
    ['CWickmere', '', 'CWickmere'],
    ['', '', 'Wickmere'],
  ] as const) {
    test(`the host's name ${JSON.stringify(name)} titles the window`, async ({ page, host }) => {
      await host.install({ appName: name });
      await page.goto('/');
      await expect(page.locator('.app-version')).toHaveText('v1.0.12');
      await expect(page.locator('.app-title')).toHaveText(lead ? `${lead}${rest}` : rest);
      await expect(page.locator('.title-lead')).toHaveCount(lead ? 1 : 0);
    });
  }
});

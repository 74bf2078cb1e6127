import { test, expect, pauseClock } from './fixtures';

const LABEL = 'widget-campaign-hud';
const KEY = `TALLOWMARK_WIDGET_POS_V1_${LABEL}`;

test.describe('widget shell', () => {
  test('five moves within 400 ms save the last position once', async ({ page, host }) => {
    await pauseClock(page);
    await host.install({ windows: ['main', LABEL] });
    await page.goto('/widget?widget=campaign-hud');
    await expect(page.locator('.widget-shell.app-shell')).toBeVisible();
    await page.clock.runFor(10);
    for (let i = 1; i <= 5; i++) {
      await host.update((s, i) => {
        s.position = { x: 10 * (i as number), y: 20 };
      }, i);
      await host.deliver('shell://moved', { x: 10 * i, y: 20 }, LABEL);
      await page.clock.runFor(80);
    }
    await page.clock.runFor(319);
    const writes = async () => (await host.calls('store_set')).filter((c) => c.args.key === KEY);
    expect(await writes()).toEqual([]);
    await page.clock.runFor(2);
    expect((await writes()).map((c) => c.args.value)).toEqual(['{"x":50,"y":20}']);
    expect((await host.calls('plugin:window|outer_position'))[0].args).toEqual({});
  });

  test('takes the stored theme, then follows theme changes without storing any', async ({
    page,
    host,
  }) => {
    await host.install({ store: { TALLOWMARK_THEME_V1: 'abyss' } });
    await page.goto('/widget?widget=campaign-hud');
    await expect(page.locator('html')).toHaveAttribute('data-theme', 'abyss');
    await host.deliver('tm-theme-changed', { theme: 'mono' }, LABEL);
    await expect(page.locator('html')).toHaveAttribute('data-theme', 'mono');
    await host.deliver('tm-theme-changed', { theme: 'default' }, LABEL);
    await expect(page.locator('html')).not.toHaveAttribute('data-theme', /.*/);
    expect(await host.calls('store_set')).toEqual([]);
  });

  test('a theme change that overtakes the stored theme is kept', async ({ page, host }) => {
    await pauseClock(page);
    await host.install({ store: { TALLOWMARK_THEME_V1: 'abyss' }, delays: { store_get: 500 } });
    await page.goto('/widget?widget=campaign-hud');
    await expect
      .poll(async () => (await host.calls('plugin:event|listen')).map((c) => c.args.event))
      .toContain('tm-theme-changed');
    await host.deliver('tm-theme-changed', { theme: 'mono' }, LABEL);
    await expect(page.locator('html')).toHaveAttribute('data-theme', 'mono');
    await page.clock.runFor(600);
    expect((await host.calls('store_get'))[0].end).toBeDefined();
    await expect(page.locator('html')).toHaveAttribute('data-theme', 'mono');
  });

  test('the close button closes its own window; an unknown kind has an empty body', async ({
    page,
    host,
  }) => {
    await host.install();
    await page.goto('/widget?widget=foo');
    await expect(page.locator('.widget-body')).toBeEmpty();
    await page.locator('.widget-close').click();
    await expect
      .poll(async () => (await host.calls('plugin:window|close')).map((c) => c.args))
      .toEqual([{}]);
  });
});

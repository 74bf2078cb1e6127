// Pictures of the main page in every theme and both languages, for people to look at, as the
// program's window shows them: its default size at the default interface scale. Nothing here
// compares pixels.
import { test, expect, hostWindow, useLanguage, DEFAULT_WINDOW } from './fixtures';

test.use(hostWindow(DEFAULT_WINDOW.width, DEFAULT_WINDOW.height, DEFAULT_WINDOW.zoom));

const THEMES = ['default', 'abyss', 'breach', 'ritual', 'vaal', 'aldur', 'mono'];

for (const locale of ['it', 'en'] as const) {
  for (const theme of THEMES) {
    test(`main page, ${theme}, ${locale}`, async ({ page, host }) => {
      await page.addInitScript(
        (theme) => localStorage.setItem('TALLOWMARK_THEME_V1', theme),
        theme,
      );
      await useLanguage(page, locale);
      await host.install({ status: { standalone: true, gameRunning: true, attached: true } });
      await page.goto('/');
      await expect(page.locator('.view-tab.active')).toBeVisible();
      await expect(page.locator('.app-version')).toHaveText('v1.0.12');
      await page.evaluate(() => document.fonts.ready);
      await page.screenshot({ path: `test-results/screenshots/main-${theme}-${locale}.png` });
    });
  }
}

test('waiting screen, default, it', async ({ page, host }) => {
  await host.install();
  await page.goto('/');
  await expect(page.locator('.waiting-screen')).toBeVisible();
  await page.evaluate(() => document.fonts.ready);
  await page.screenshot({ path: 'test-results/screenshots/waiting-default-it.png' });
});

for (const locale of ['it', 'en'] as const) {
  for (const sub of ['build', 'tree', 'calcs'] as const) {
    test(`build tab, ${sub}, ${locale}`, async ({ page, host }) => {
      const { STORED, CALC } = await import('./build-data');
      await page.addInitScript(
        (build) => localStorage.setItem('TALLOWMARK_POB_BUILD_V1', build),
        JSON.stringify(STORED),
      );
      await useLanguage(page, locale);
      await host.install({
        status: { standalone: true },
        answers: { pob_calc: CALC },
        store: { TALLOWMARK_BUILD_FOLDER_V1: '/b' },
      });
      await page.goto('/');
      await page.locator('.view-tab[data-tab="build"]').click();
      await page.locator(`.sub-tab[data-subtab="${sub}"]`).click();
      if (sub === 'tree') await expect(page.locator('[data-testid="tree-status"]')).toBeVisible();
      if (sub === 'calcs') await expect(page.locator('[data-stat="Life"]')).toBeVisible();
      if (sub === 'build') {
        await page.locator('.guide-card select').selectOption('lightning-arrow-deadeye');
        await expect(page.locator('.phase-title')).toBeVisible();
      }
      await page.evaluate(() => document.fonts.ready);
      await page.screenshot({ path: `test-results/screenshots/build-${sub}-${locale}.png` });
      if (sub === 'build') {
        await page.locator('.build-header').scrollIntoViewIfNeeded();
        await page.locator('.item-cell').first().hover();
        await page.screenshot({ path: `test-results/screenshots/build-overview-${locale}.png` });
      }
    });
  }
}

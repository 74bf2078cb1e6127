// Pictures of the settings sections, the onboarding and the bars at the default window size and
// zoom, in both languages, for people to look at. Nothing here compares pixels.
import { test, expect, useLanguage } from './fixtures';

const SECTIONS = ['hotkeys', 'language', 'appearance', 'logFile', 'importBuilds', 'about'];

// 640 × 860 physical pixels at the default zoom of 1.4.
const VIEW = { width: 457, height: 614 };

for (const locale of ['it', 'en'] as const) {
  test(`settings sections, ${locale}`, async ({ page, host }) => {
    await page.setViewportSize(VIEW);
    await useLanguage(page, locale);
    await host.install({ status: { standalone: true } });
    await page.goto('/');
    await page.locator('.tab-options-btn').click();
    for (const section of SECTIONS) {
      await page.locator(`.settings-nav-btn[data-section="${section}"]`).click();
      await expect(page.locator(`.settings-content[data-section="${section}"]`)).toBeVisible();
      await page.evaluate(() => document.fonts.ready);
      await page.screenshot({
        path: `test-results/screenshots/settings-${section}-${locale}.png`,
        fullPage: true,
      });
      const overflow = await page.evaluate(() => {
        const content = document.querySelector('.settings-content')!;
        return [...content.querySelectorAll('*')]
          .filter(
            (el) => el.getBoundingClientRect().right > content.getBoundingClientRect().right + 1,
          )
          .map((el) => el.className || el.tagName);
      });
      expect(overflow, `${section} overflows`).toEqual([]);
    }
  });

  test(`onboarding and bars, ${locale}`, async ({ page, host }) => {
    await page.setViewportSize(VIEW);
    await useLanguage(page, locale);
    await host.install({
      firstStart: true,
      failing: { 'plugin:global-shortcut|register': 'HotKey already registered: x' },
    });
    await host.handle('plugin:updater|check', () => ({ ok: { rid: 7, version: '1.0.13' } }));
    await page.goto('/');
    await expect(page.locator('.onboarding-overlay')).toBeVisible();
    await expect(page.locator('.update-new')).toBeVisible();
    await page.evaluate(() => document.fonts.ready);
    await page.screenshot({ path: `test-results/screenshots/onboarding-1-${locale}.png` });
    await page.locator('.onboarding-skip').click();
    await page.screenshot({ path: `test-results/screenshots/onboarding-2-${locale}.png` });
    await page.locator('.onboarding-finish').click();
    await expect(page.locator('.hotkeys-taken')).toBeVisible();
    await page.screenshot({ path: `test-results/screenshots/bars-${locale}.png` });
  });
}

for (const locale of ['it', 'en'] as const) {
  test(`settings with errors and results, ${locale}`, async ({ page, host }) => {
    await page.setViewportSize(VIEW);
    await useLanguage(page, locale);
    await host.install({
      status: { standalone: true },
      failing: { detect_log_file: 'x', list_build_files: 'x' },
      store: {
        TALLOWMARK_BUILD_FOLDER_V1: '/home/player/Documents/My Games/Path of Exile 2/BuildPlanner',
      },
    });
    await host.handle('plugin:updater|check', () => ({ ok: { rid: 7, version: '1.0.13' } }));
    await host.handle('plugin:updater|download_and_install', () => new Promise(() => {}));
    await page.goto('/');
    await page.locator('.tab-options-btn').click();
    await page.locator('.settings-nav-btn[data-section="logFile"]').click();
    await page.locator('.log-auto-detect').click();
    await expect(page.locator('.log-file-error')).toBeVisible();
    await page.screenshot({
      path: `test-results/screenshots/settings-logFile-error-${locale}.png`,
    });
    await page.locator('.settings-nav-btn[data-section="importBuilds"]').click();
    await page.locator('.pob-input').fill('nope');
    await page.locator('.build-import').click();
    await page
      .locator('.pob-input')
      .fill('{"buildName":"Ember Lich of the Long Night","level":94}');
    await page.locator('.build-import').click();
    await expect(page.locator('.pob-current')).toBeVisible();
    await page.locator('.pob-input').fill('nope');
    await page.locator('.build-import').click();
    await page.screenshot({
      path: `test-results/screenshots/settings-import-error-${locale}.png`,
      fullPage: true,
    });
    await page.locator('.settings-nav-btn[data-section="about"]').click();
    await page.locator('.update-check').click();
    await expect(page.locator('.about-status')).toBeVisible();
    await page.locator('.update-install').click();
    await page.screenshot({
      path: `test-results/screenshots/settings-about-installing-${locale}.png`,
    });
  });
}

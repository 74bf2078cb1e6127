import { test, expect, pauseClock, useLanguage } from './fixtures';

test('switching the language keeps the tab and the settings section and the poll rate', async ({
  page,
  host,
}) => {
  await pauseClock(page);
  await host.install({ status: { standalone: true } });
  await page.goto('/');
  await page.locator('.view-tab[data-tab="price"]').click();
  await page.locator('.tab-options-btn').click();
  await expect(page.locator('.view-tab')).toHaveCount(0);
  await page.locator('.settings-nav-btn[data-section="language"]').click();
  const select = page.locator('#language-select');
  await expect(select).toHaveValue('it');
  await expect(page.locator('.settings-header-row h2')).toHaveText('Impostazioni');
  await expect(page.locator('html')).toHaveAttribute('lang', 'it');

  await select.selectOption('en');
  await expect(page.locator('.settings-header-row h2')).toHaveText('Settings');
  await expect(page.locator('html')).toHaveAttribute('lang', 'en');
  await expect(page.locator('#language-select')).toHaveValue('en');
  await expect(page.locator('.settings-nav-btn.active')).toHaveAttribute(
    'data-section',
    'language',
  );
  await expect(page.locator('.ctrl-close')).toHaveAttribute('aria-label', 'Close');

  const before = (await host.calls('get_overlay_status')).length;
  await page.clock.runFor(5000);
  const polls = (await host.calls('get_overlay_status')).length - before;
  expect(polls).toBe(5);

  await page.getByRole('button', { name: 'Close settings' }).click();
  await expect(page.locator('.view-tab.active')).toHaveAttribute('data-tab', 'price');
  await expect(page.locator('.view-tab[data-tab="price"]')).toHaveText('Prices');
  expect(await page.evaluate(() => localStorage.getItem('PARAGLIDE_LOCALE'))).toBe('en');
});

test('the settings button opens and closes the panel without changing the tab', async ({
  page,
  host,
}) => {
  await host.install({ status: { standalone: true } });
  await page.goto('/');
  await page.locator('.view-tab[data-tab="stash"]').click();
  await page.locator('.tab-options-btn').click();
  await expect(page.locator('.settings-overlay')).toBeVisible();
  await page.locator('.back-settings').click();
  await expect(page.locator('.view-tab.active')).toHaveAttribute('data-tab', 'stash');
  await expect(page.locator('.regex-view')).toBeVisible();
});

test('a page started in English says so in its document language', async ({ page, host }) => {
  await useLanguage(page, 'en');
  await host.install({ status: { standalone: true } });
  await page.goto('/');
  await expect(page.locator('.view-tab.active')).toHaveText('Campaign');
  await expect(page.locator('html')).toHaveAttribute('lang', 'en');
});

test('dragging across the interface selects no text', async ({ page, host }) => {
  await host.install({ status: { standalone: true } });
  await page.goto('/');
  const box = (await page.locator('.view-tabs').boundingBox())!;
  await page.mouse.move(box.x + 2, box.y + box.height / 2);
  await page.mouse.down();
  await page.mouse.move(box.x + box.width - 2, box.y + box.height / 2, { steps: 5 });
  await page.mouse.up();
  expect(await page.evaluate(() => String(window.getSelection()))).toBe('');
});

import { expect, test } from '@playwright/test';

test('the main page mounts', async ({ page }) => {
  await page.goto('/');
  await expect(page.locator('.app-shell')).toBeVisible();
});

// The waiting screen's indicator: an image the engine steps by itself (no script timer, no
// endless animation for the engine to repaint on every frame), standing still while the page is
// hidden or motion is unwelcome.
import type { Page } from '@playwright/test';
import { test, expect, pauseClock } from './fixtures';

const spinner = '.waiting-screen .waiting-spinner';

// Whether the ring shows its turning image (an animated PNG, with its animation control chunk)
// rather than the still one.
function turning(page: Page): Promise<boolean> {
  return page.locator(spinner).evaluate((el) => {
    const data = /base64,([^")]+)/.exec(getComputedStyle(el).maskImage)?.[1];
    if (!data) throw new Error('the ring has no image');
    return atob(data).includes('acTL');
  });
}

test('the indicator turns by itself and runs no endless animation', async ({ page, host }) => {
  await pauseClock(page);
  await host.install();
  await page.goto('/');
  await expect(page.locator(spinner)).toBeVisible();
  expect(await turning(page)).toBe(true);
  expect(await page.evaluate(() => document.getAnimations().length)).toBe(0);
});

test('the indicator stands still while the page is hidden', async ({ page, host }) => {
  await pauseClock(page);
  await page.addInitScript(() => {
    let state: DocumentVisibilityState = 'visible';
    Object.defineProperty(document, 'visibilityState', { get: () => state });
    (window as unknown as { setVisibility: (s: DocumentVisibilityState) => void }).setVisibility = (
      s,
    ) => {
      state = s;
      document.dispatchEvent(new Event('visibilitychange'));
    };
  });
  await host.install();
  await page.goto('/');
  await expect(page.locator(spinner)).toBeVisible();
  const setVisibility = (s: string) =>
    page.evaluate(
      (s) => (window as unknown as { setVisibility: (s: string) => void }).setVisibility(s),
      s,
    );
  await setVisibility('hidden');
  await expect.poll(() => turning(page)).toBe(false);
  await setVisibility('visible');
  await expect.poll(() => turning(page)).toBe(true);
});

test.describe('with reduced motion', () => {
  test.use({ reducedMotion: 'reduce' });
  test('the indicator does not move', async ({ page, host }) => {
    await pauseClock(page);
    await host.install();
    await page.goto('/');
    await expect(page.locator(spinner)).toBeVisible();
    expect(await turning(page)).toBe(false);
    expect(await page.evaluate(() => document.getAnimations().length)).toBe(0);
  });
});

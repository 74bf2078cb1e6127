// The waiting screen's indicator: a few steps a second, no endless animation for the engine to
// repaint on every frame, and still while the page is hidden or motion is unwelcome.
import { test, expect, pauseClock } from './fixtures';

const spinner = '.waiting-screen .waiting-spinner';

test('the indicator turns in steps and runs no endless animation', async ({ page, host }) => {
  await pauseClock(page);
  await host.install();
  await page.goto('/');
  await expect(page.locator(spinner)).toBeVisible();
  expect(await page.evaluate(() => document.getAnimations().length)).toBe(0);
  const seen = new Set<string>();
  for (let i = 0; i < 8; i++) {
    await page.clock.runFor(250);
    seen.add((await page.locator(spinner).getAttribute('data-step'))!);
  }
  expect(seen.size).toBe(8);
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
  await page.evaluate(() =>
    (window as unknown as { setVisibility: (s: string) => void }).setVisibility('hidden'),
  );
  const before = await page.locator(spinner).getAttribute('data-step');
  await page.clock.runFor(2000);
  await expect(page.locator(spinner)).toHaveAttribute('data-step', before!);
  await page.evaluate(() =>
    (window as unknown as { setVisibility: (s: string) => void }).setVisibility('visible'),
  );
  await page.clock.runFor(250);
  await expect(page.locator(spinner)).not.toHaveAttribute('data-step', before!);
});

test.describe('with reduced motion', () => {
  test.use({ reducedMotion: 'reduce' });
  test('the indicator does not move', async ({ page, host }) => {
    await pauseClock(page);
    await host.install();
    await page.goto('/');
    await expect(page.locator(spinner)).toBeVisible();
    await page.clock.runFor(2000);
    await expect(page.locator(spinner)).toHaveAttribute('data-step', '0');
    expect(await page.evaluate(() => document.getAnimations().length)).toBe(0);
  });
});

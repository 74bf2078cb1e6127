import { test, expect, pauseClock } from './fixtures';

test.describe('boot', () => {
  test('the main page mounts, removes the start-up panel and shows itself once', async ({
    page,
    host,
  }) => {
    await page.clock.install();
    await host.install();
    await page.goto('/');
    await expect(page.locator('.app-shell')).toBeVisible();
    await expect(page.locator('#tm-bootstrap-fallback')).toHaveCount(0);
    await page.clock.runFor(1000);
    expect(await host.calls('window_show_main')).toHaveLength(1);
    expect(await host.calls('plugin:event|ready')).toHaveLength(1);
    await expect(page.locator('.app-version')).toHaveText('v1.0.12');
    await expect(page.locator('.app-title')).toHaveText('Wickmere');
  });

  test('an error after start-up shows no panel and leaves the page usable', async ({
    page,
    host,
    expectedErrors,
  }) => {
    expectedErrors.allow(/^late$/);
    await host.install({ status: { standalone: true } });
    await page.goto('/');
    await expect(page.locator('.app-shell')).toBeVisible();
    await page.evaluate(() => {
      setTimeout(() => Promise.reject(new Error('late')), 0);
    });
    await page.locator('.view-tab[data-tab="build"]').click();
    await expect(page.locator('.view-tab[data-tab="build"]')).toHaveClass(/active/);
    await expect(page.locator('#tm-bootstrap-fallback')).toHaveCount(0);
  });

  test('without a host the page still comes up and sends nothing', async ({ page }) => {
    await page.goto('/');
    await expect(page.locator('.app-shell')).toBeVisible();
  });

  for (const [path, selector] of [
    ['/en', '.main-page'],
    ['/IT', '.main-page'],
    ['/EN/widget?widget=campaign-hud', '.widget-shell'],
    ['/widget?widget=foo', '.widget-shell'],
  ] as const) {
    test(`${path} reaches its route`, async ({ page, host }) => {
      await host.install();
      await page.goto(path);
      await expect(page.locator(selector)).toBeVisible();
    });
  }

  test('an unknown path shows 404 Not Found', async ({ page, host }) => {
    await host.install();
    await page.goto('/nothing');
    await expect(page.locator('h1')).toHaveText('404');
    await expect(page.locator('p')).toHaveText('Not Found');
  });
});

test.describe('start-up panel', () => {
  // The page shell alone, without the front end's scripts: what a broken start looks like.
  async function shellOnly(page: import('@playwright/test').Page) {
    await page.route(
      (url) => !url.pathname.startsWith('/_app/'),
      async (route) => {
        const response = await route.fetch();
        const html = (await response.text()).replace(
          /<div style="display: contents">[\s\S]*?<\/script>\s*<\/div>/,
          '<div style="display: contents"></div>',
        );
        await route.fulfill({ response, body: html });
      },
    );
  }

  test('the first start-up error wins', async ({ page, expectedErrors }) => {
    expectedErrors.allow(/^(first|second)$/);
    await shellOnly(page);
    await page.goto('/');
    const second = page.waitForEvent('pageerror', (e) => e.message === 'second');
    await page.evaluate(() => {
      setTimeout(() => {
        throw new Error('first');
      }, 0);
      setTimeout(() => {
        throw new Error('second');
      }, 10);
    });
    await second;
    await expect(page.locator('#tm-bootstrap-fallback')).toBeVisible();
    await expect(page.locator('#tm-bootstrap-fallback-text')).toHaveText(
      'Frontend startup failed.\n\nUncaught Error: first\n\nRun from terminal and share output.',
    );
  });

  test('an error without a message says so', async ({ page }) => {
    await shellOnly(page);
    await page.goto('/');
    await page.evaluate(() => window.dispatchEvent(new ErrorEvent('error')));
    await expect(page.locator('#tm-bootstrap-fallback-text')).toHaveText(
      'Frontend startup failed.\n\nUnknown script error\n\nRun from terminal and share output.',
    );
  });

  test('a rejection with no reason says so', async ({ page, expectedErrors }) => {
    expectedErrors.allow(/^$/);
    await shellOnly(page);
    await page.goto('/');
    await page.evaluate(() => {
      void Promise.reject('');
    });
    await expect(page.locator('#tm-bootstrap-fallback-text')).toHaveText(
      'Frontend startup failed (async).\n\nUnknown async error\n\nRun from terminal and share output.',
    );
  });

  test('a front end that never comes up is reported after 5 s', async ({ page }) => {
    await pauseClock(page);
    await shellOnly(page);
    await page.goto('/');
    await page.clock.runFor(4900);
    await expect(page.locator('#tm-bootstrap-fallback')).toBeHidden();
    await page.clock.runFor(200);
    await expect(page.locator('#tm-bootstrap-fallback-text')).toHaveText(
      'Wickmere UI did not initialize.\n\nThis is usually a Linux WebKit runtime compatibility issue.',
    );
  });
});

import { test, expect, pauseClock, useLanguage } from './fixtures';

const KEY = 'TALLOWMARK_WINDOW_BOUNDS_V1';

test.describe('window bounds', () => {
  test('moves at 0, 100 and 300 ms give one write 400 ms after the last', async ({
    page,
    host,
  }) => {
    await pauseClock(page);
    await host.install({ status: { standalone: true } });
    await page.goto('/');
    await expect(page.locator('.app-shell')).toBeVisible();
    await page.clock.runFor(10);
    const writes = async () => (await host.calls('store_set')).filter((c) => c.args.key === KEY);

    await host.deliver('shell://moved', { x: 1, y: 1 });
    await page.clock.runFor(100);
    await host.deliver('shell://resized', { width: 700, height: 900 });
    await page.clock.runFor(200);
    await host.update((s) => {
      s.position = { x: 300, y: 120 };
      s.size = { width: 700, height: 900 };
    });
    await host.deliver('shell://moved', { x: 300, y: 120 });
    await page.clock.runFor(399);
    expect(await writes()).toEqual([]);
    await page.clock.runFor(2);
    const done = await writes();
    expect(done).toHaveLength(1);
    expect(done[0].args.value).toBe('{"x":300,"y":120,"width":700,"height":900}');
    await page.clock.runFor(2000);
    expect(await writes()).toHaveLength(1);
  });

  test('nothing is stored while maximised; after restoring, one write', async ({ page, host }) => {
    await pauseClock(page);
    await host.install({ status: { standalone: true } });
    await page.goto('/');
    await expect(page.locator('.app-shell')).toBeVisible();
    const writes = async () => (await host.calls('store_set')).filter((c) => c.args.key === KEY);

    await host.deliver('shell://moved', { x: 5, y: 5 });
    await host.update((s) => {
      s.maximized = true;
    });
    await host.deliver('shell://resized', { width: 1920, height: 1080 });
    await page.clock.runFor(1000);
    expect(await writes()).toEqual([]);

    await host.update((s) => {
      s.maximized = false;
    });
    await host.deliver('shell://resized', { width: 640, height: 860 });
    await host.deliver('shell://moved', { x: 100, y: 50 });
    await page.clock.runFor(1000);
    expect((await writes()).map((c) => c.args.value)).toEqual([
      '{"x":100,"y":50,"width":640,"height":860}',
    ]);
  });
});

test.describe('title bar', () => {
  test('buttons reach the window; the middle one follows the maximised state', async ({
    page,
    host,
  }) => {
    await host.install({ status: { standalone: true } });
    await useLanguage(page, 'en');
    await page.goto('/');
    const middle = page.locator('.titlebar .ctrl-btn').nth(1);
    await expect(middle).toHaveAttribute('aria-label', 'Maximize');
    await host.update((s) => {
      s.maximized = true;
    });
    await host.deliver('shell://resized', { width: 1920, height: 1080 });
    await expect(middle).toHaveAttribute('aria-label', 'Restore');

    await page.getByRole('button', { name: 'Minimize' }).click();
    await middle.click();
    await page.locator('.titlebar .app-title').dispatchEvent('mousedown', { button: 0, detail: 1 });
    await page.locator('.titlebar .app-title').dispatchEvent('mousedown', { button: 0, detail: 2 });
    await expect
      .poll(async () =>
        (await host.cmds()).filter((c) =>
          /\|(minimize|toggle_maximize|internal_toggle_maximize|start_dragging)$/.test(c),
        ),
      )
      .toEqual([
        'plugin:window|minimize',
        'plugin:window|toggle_maximize',
        'plugin:window|start_dragging',
        'plugin:window|internal_toggle_maximize',
      ]);
  });

  test('close ends the process, and closes the window when the exit is refused', async ({
    page,
    host,
  }) => {
    await host.install({ status: { standalone: true }, failing: { 'plugin:process|exit': 'no' } });
    await useLanguage(page, 'en');
    await page.goto('/');
    await page.getByRole('button', { name: 'Close', exact: true }).click();
    await expect
      .poll(async () => (await host.cmds()).filter((c) => /exit|close/.test(c)))
      .toEqual(['plugin:process|exit', 'plugin:window|close']);
    expect((await host.calls('plugin:process|exit'))[0].args).toEqual({ code: 0 });
  });
});

import { test, expect, pauseClock } from './fixtures';

const attachCalls = async (host: import('./fixtures').Host) =>
  (await host.cmds()).filter((c) => c === 'attach_to_game' || c === 'detach_from_game');

test.describe('overlay poll', () => {
  test('follows the game: waiting, attach fails, attach succeeds, game gone', async ({
    page,
    host,
  }) => {
    await pauseClock(page);
    await host.install();
    await page.goto('/');
    const waiting = page.locator('.waiting-screen');
    await expect(waiting).toBeVisible();
    await page.clock.runFor(1000);
    expect(await attachCalls(host)).toEqual([]);

    await host.update((s) => {
      s.status.gameRunning = true;
      s.attachFailures = 1;
    });
    await page.clock.runFor(1000);
    await expect(page.locator('.view-wrapper')).toBeVisible();
    expect(await attachCalls(host)).toEqual(['attach_to_game']);

    await page.clock.runFor(1000);
    expect(await attachCalls(host)).toEqual(['attach_to_game', 'attach_to_game']);

    await page.clock.runFor(1000);
    expect(await attachCalls(host)).toEqual(['attach_to_game', 'attach_to_game']);

    await host.update((s) => {
      s.status.gameRunning = false;
    });
    await page.clock.runFor(1000);
    expect(await attachCalls(host)).toEqual([
      'attach_to_game',
      'attach_to_game',
      'detach_from_game',
    ]);
    await expect(waiting).toBeVisible();
  });

  test('open without the game, then the game starts and the choice resets', async ({
    page,
    host,
  }) => {
    await pauseClock(page);
    await host.install();
    await page.goto('/');
    await page.locator('.waiting-screen .btn-primary').click();
    await expect(page.locator('.view-wrapper')).toBeVisible();
    await host.update((s) => {
      s.status.gameRunning = true;
    });
    await page.clock.runFor(1000);
    await host.update((s) => {
      s.status.gameRunning = false;
    });
    await page.clock.runFor(2000);
    await expect(page.locator('.waiting-screen')).toBeVisible();
  });

  test('standalone: no waiting screen, never attaches or detaches', async ({ page, host }) => {
    await pauseClock(page);
    await host.install({ status: { standalone: true } });
    await page.goto('/');
    await expect(page.locator('.view-wrapper')).toBeVisible();
    await host.update((s) => {
      s.status.gameRunning = true;
    });
    await page.clock.runFor(2000);
    await host.update((s) => {
      s.status.gameRunning = false;
    });
    await page.clock.runFor(2000);
    expect(await attachCalls(host)).toEqual([]);
    await expect(page.locator('.waiting-screen')).toHaveCount(0);
  });

  test('a failing status shows its text until a pass succeeds', async ({ page, host }) => {
    await pauseClock(page);
    await host.install({ failing: { get_overlay_status: 'overlay state unavailable' } });
    await page.goto('/');
    const error = page.locator('.waiting-screen .error-bar');
    await expect(error).toHaveText('overlay state unavailable');
    await host.update((s) => {
      delete s.failing.get_overlay_status;
    });
    await page.clock.runFor(1000);
    await expect(error).toHaveCount(0);
  });

  test('a slow status never overlaps the next pass', async ({ page, host }) => {
    await pauseClock(page);
    await host.install({ delays: { get_overlay_status: 1500 } });
    await page.goto('/');
    await expect(page.locator('.app-shell')).toBeVisible();
    for (let i = 0; i < 8; i++) await page.clock.runFor(1000);
    const calls = await host.calls('get_overlay_status');
    expect(calls.length).toBeGreaterThan(2);
    for (let i = 1; i < calls.length; i++) {
      expect(calls[i].start).toBeGreaterThanOrEqual(calls[i - 1].end ?? Infinity);
    }
  });

  test('the elevated game shows its warning', async ({ page, host }) => {
    await host.install({ status: { gameRunning: true, attached: true, gameElevated: true } });
    await page.goto('/');
    await expect(page.locator('.elevated-bar')).toContainText('Path of Exile 2');
  });
});

test.describe('click-through look', () => {
  test('the page takes the stored opacity, clamped, while click-through is on', async ({
    page,
    host,
  }) => {
    await page.addInitScript(() => localStorage.setItem('TALLOWMARK_CT_OPACITY_V1', '0.01'));
    await pauseClock(page);
    await host.install({ status: { standalone: true, clickThrough: true, transparent: false } });
    await page.goto('/');
    await expect(page.locator('.app-shell')).toBeVisible();
    await expect(page.locator('body')).toHaveCSS('opacity', '0.05');
    await expect(page.locator('html')).toHaveClass(/tm-opaque/);
    await host.update((s) => {
      s.status.clickThrough = false;
      s.status.transparent = true;
    });
    await page.clock.runFor(1000);
    await expect(page.locator('body')).toHaveCSS('opacity', '1');
    await expect(page.locator('html')).not.toHaveClass(/tm-opaque/);
  });
});

test.describe('full-screen notice', () => {
  test('shows while the game is in exclusive full screen and stays dismissed', async ({
    page,
    host,
  }) => {
    await pauseClock(page);
    await host.install({ fullscreen: true, status: { standalone: true } });
    await page.goto('/');
    const notice = page.locator('.fullscreen-notice');
    await expect(page.locator('.app-shell')).toBeVisible();
    await page.clock.runFor(299);
    await expect(notice).toHaveCount(0);
    await page.clock.runFor(2);
    await expect(notice).toBeVisible();
    await notice.getByRole('button').click();
    await expect(notice).toHaveCount(0);
    expect((await host.store())['CW_FULLSCREEN_NOTICE_DISMISSED_V1']).toBe('1');
    await host.deliver('shell://focus');
    await page.clock.runFor(10);
    await expect(notice).toHaveCount(0);
  });

  test('a check still running when the notice is dismissed does not bring it back', async ({
    page,
    host,
  }) => {
    await pauseClock(page);
    await host.install({
      fullscreen: true,
      status: { standalone: true },
      delays: { game_in_exclusive_fullscreen: 200 },
    });
    await page.goto('/');
    const notice = page.locator('.fullscreen-notice');
    // The check's timer starts at mount: move the clock only once the page is there.
    await expect(page.locator('.app-shell')).toBeVisible();
    await page.clock.runFor(501);
    await expect(notice).toBeVisible();
    await host.deliver('shell://focus');
    await expect.poll(() => host.calls('game_in_exclusive_fullscreen')).toHaveLength(2);
    await notice.getByRole('button').click();
    await page.clock.runFor(300);
    expect((await host.calls('game_in_exclusive_fullscreen'))[1].end).toBeDefined();
    await expect(notice).toHaveCount(0);
  });

  test('is checked again after the game starts or stops, not after other status changes', async ({
    page,
    host,
  }) => {
    await pauseClock(page);
    await host.install({ status: { standalone: true } });
    await page.goto('/');
    await expect(page.locator('.app-shell')).toBeVisible();
    const checks = async () => (await host.calls('game_in_exclusive_fullscreen')).length;
    await page.clock.runFor(301);
    expect(await checks()).toBe(1);
    for (const [change, expected] of [
      [{ clickThrough: true }, 1],
      [{ transparent: false, attached: true }, 1],
      [{ gameRunning: true }, 2],
      [{ gameElevated: true }, 2],
      [{ gameRunning: false }, 3],
    ] as const) {
      await host.update((s, change) => Object.assign(s.status, change), change);
      await page.clock.runFor(1000);
      await page.clock.runFor(301);
      expect(await checks(), JSON.stringify(change)).toBe(expected);
    }
  });
});

import { test, expect, pauseClock, useLanguage, type Host } from './fixtures';
import type { Page } from '@playwright/test';
import { scriptAnswers, type Scripted } from './settings-model';

const TWO_HOURS = 7_200_000;

async function start(page: Page, host: Host, checks: Scripted[]) {
  await useLanguage(page, 'en');
  await host.install({
    status: { standalone: true },
    extra: { answers: { 'plugin:updater|check': checks } },
  });
  await scriptAnswers(host, 'plugin:updater|check');
  // The install waits until the test answers it, and keeps its channel for the test to use.
  await host.handle(
    'plugin:updater|download_and_install',
    (args, mock) =>
      new Promise((resolve) => {
        const installs = (mock.state.extra.installs ??= []) as unknown[];
        installs.push({ channel: (args.onEvent as { __channel__: number }).__channel__, resolve });
      }),
  );
  await page.goto('/');
  await expect(page.locator('.app-shell')).toBeVisible();
}

type Install = { channel: number; resolve: (answer: unknown) => void };

/** Sends download events to the latest install, then answers it when `answer` is given. */
function download(host: Host, events: unknown[], answer?: unknown) {
  return host.run(
    (mock, arg) => {
      const { events, answer } = arg as { events: unknown[]; answer?: unknown };
      const installs = mock.state.extra.installs as Install[];
      const install = installs[installs.length - 1];
      for (const event of events) mock.channel(install.channel, event);
      if (answer !== undefined) install.resolve(answer);
    },
    { events, answer },
  );
}

const closed = async (host: Host) =>
  (await host.calls('plugin:resources|close')).map((c) => c.args.rid);

test('two checks that find the same version keep the first handle and release the second', async ({
  page,
  host,
}) => {
  await pauseClock(page);
  await start(page, host, [
    { ok: { rid: 1, version: '1.0.13' } },
    { ok: { rid: 2, version: 'v1.0.13' } },
    { ok: null },
    { error: 'HTTP 500' },
    { ok: { rid: 3, version: '1.0.14' } },
  ]);
  const bar = page.locator('.update-new');
  await expect(bar).toHaveText(/Update v1\.0\.13 available/);
  await expect(bar).toHaveAttribute('role', 'status');
  await expect(bar.locator('.update-sub')).toHaveText(
    'The game can stay open: the Wickmere reopens on its own.',
  );
  await bar.getByRole('button', { name: 'Later' }).click();
  await expect(bar).toHaveCount(0);
  await page.clock.runFor(TWO_HOURS);
  await expect.poll(() => closed(host)).toEqual([2]);
  await expect(bar).toHaveCount(0);
  // Nothing newer, then a failing check: the offer stays, nothing is shown.
  await page.clock.runFor(TWO_HOURS);
  await page.clock.runFor(TWO_HOURS);
  await expect.poll(async () => (await host.calls('plugin:updater|check')).length).toBe(4);
  await expect(bar).toHaveCount(0);
  expect(await closed(host)).toEqual([2]);
  // The About section still offers the install of the dismissed offer.
  await page.locator('.tab-options-btn').click();
  await page.locator('.settings-nav-btn[data-section="about"]').click();
  await expect(page.locator('.update-install')).toHaveText('Install');
  // A different version replaces the offer and shows the bar again.
  await page.clock.runFor(TWO_HOURS);
  await expect.poll(() => closed(host)).toEqual([2, 1]);
  await expect(bar).toHaveText(/Update v1\.0\.14 available/);
  expect(await host.calls('update_supported')).toHaveLength(1);
});

test('install progress goes 30, 60, 90, then 100, and the program restarts', async ({
  page,
  host,
}) => {
  await start(page, host, [{ ok: { rid: 9, version: '1.0.13' } }]);
  const bar = page.locator('.update-new');
  await bar.getByRole('button', { name: 'Install' }).click();
  const title = bar.locator('.update-title');
  await expect(title).toHaveText('Installing update… 0%');
  await expect(bar.locator('.update-icon')).toHaveClass(/busy/);
  await expect(bar.getByRole('button')).toHaveCount(0);
  await expect
    .poll(async () => (await host.calls('plugin:updater|download_and_install')).length)
    .toBe(1);
  const args = (await host.calls('plugin:updater|download_and_install'))[0].args;
  expect(args).toMatchObject({ rid: 9, timeout: 600000 });
  await download(host, [{ event: 'Started', data: { contentLength: 1_000_000 } }]);
  for (const percent of [30, 60, 90]) {
    await download(host, [{ event: 'Progress', data: { chunkLength: 300_000 } }]);
    await expect(title).toHaveText(`Installing update… ${percent}%`);
    await expect(bar.locator('.update-progress-fill')).toHaveAttribute(
      'style',
      `width: ${percent}%;`,
    );
  }
  // More bytes than announced never show more than 100.
  await download(host, [{ event: 'Progress', data: { chunkLength: 300_000 } }]);
  await expect(title).toHaveText('Installing update… 100%');
  await download(host, [{ event: 'Finished' }], { ok: null });
  await expect.poll(() => host.cmds()).toContain('plugin:process|restart');
  await expect(title).toHaveText('Installing update… 100%');
});

test('a download without a length shows 0 % until it finishes', async ({ page, host }) => {
  await start(page, host, [{ ok: { rid: 9, version: '1.0.13' } }]);
  const bar = page.locator('.update-new');
  await bar.getByRole('button', { name: 'Install' }).click();
  await expect
    .poll(async () => (await host.calls('plugin:updater|download_and_install')).length)
    .toBe(1);
  await download(host, [
    { event: 'Started', data: { contentLength: null } },
    { event: 'Progress', data: { chunkLength: 5000 } },
  ]);
  await expect(bar.locator('.update-title')).toHaveText('Installing update… 0%');
  await download(host, [{ event: 'Finished' }]);
  await expect(bar.locator('.update-title')).toHaveText('Installing update… 100%');
});

test('a failed install shows the failure bar; Install works again', async ({ page, host }) => {
  await start(page, host, [{ ok: { rid: 9, version: '1.0.13' } }]);
  const bar = page.locator('.update-new');
  await bar.getByRole('button', { name: 'Install' }).click();
  await expect
    .poll(async () => (await host.calls('plugin:updater|download_and_install')).length)
    .toBe(1);
  await download(
    host,
    [
      { event: 'Started', data: { contentLength: 100 } },
      { event: 'Progress', data: { chunkLength: 100 } },
    ],
    { error: 'signature does not match the downloaded file' },
  );
  const failed = page.locator('.update-failed');
  await expect(failed).toHaveAttribute('role', 'alert');
  await expect(failed.locator('.update-text')).toHaveText('Update failed.');
  await expect(failed.locator('.update-text')).toHaveAttribute(
    'title',
    'Update failed: signature does not match the downloaded file',
  );
  expect(await host.cmds()).not.toContain('plugin:process|restart');
  // The update bar has its buttons back.
  await failed.getByRole('button', { name: 'Get update' }).click();
  await expect
    .poll(async () => (await host.calls('plugin:opener|open_url')).map((c) => c.args.url))
    .toEqual(['https://cinderwell.it/wickmere/']);
  await bar.getByRole('button', { name: 'Install' }).click();
  await expect(bar.locator('.update-title')).toHaveText('Installing update… 0%');
  await expect(failed).toHaveCount(0);
  await expect
    .poll(async () => (await host.calls('plugin:updater|download_and_install')).length)
    .toBe(2);
  await download(host, [], { error: 'HTTP 404' });
  await expect(failed.locator('.update-text')).toHaveAttribute('title', 'Update failed: HTTP 404');
  await failed.getByRole('button', { name: 'Close' }).click();
  await expect(failed).toHaveCount(0);
  await expect(bar).toBeVisible();
});

test('a failing restart after the install is reported like a failed install', async ({
  page,
  host,
}) => {
  await start(page, host, [{ ok: { rid: 9, version: '1.0.13' } }]);
  await host.update((state) => {
    state.failing['plugin:process|restart'] = 'exec failed';
  });
  await page.locator('.update-new').getByRole('button', { name: 'Install' }).click();
  await expect
    .poll(async () => (await host.calls('plugin:updater|download_and_install')).length)
    .toBe(1);
  await download(host, [{ event: 'Finished' }], { ok: null });
  await expect(page.locator('.update-failed .update-text')).toHaveAttribute(
    'title',
    'Update failed: exec failed',
  );
});

test('a manual check started while the background turn is due makes the turn skip', async ({
  page,
  host,
}) => {
  await pauseClock(page);
  await start(page, host, [
    { ok: null },
    { ok: { rid: 5, version: '1.0.13' }, delay: TWO_HOURS + 10_000 },
  ]);
  await expect.poll(async () => (await host.calls('plugin:updater|check')).length).toBe(1);
  await page.locator('.tab-options-btn').click();
  await page.locator('.settings-nav-btn[data-section="about"]').click();
  await page.locator('.update-check').click();
  await expect(page.locator('.update-check')).toBeDisabled();
  // The background turn comes while the manual check still waits for its answer.
  await page.clock.runFor(TWO_HOURS + 20_000);
  await expect(page.locator('.about-status')).toHaveText('Update v1.0.13 available');
  expect(await host.calls('plugin:updater|check')).toHaveLength(2);
});

test('a host that cannot update itself shows the offer without Install', async ({ page, host }) => {
  await host.handle('update_supported', () => ({ ok: false }));
  await start(page, host, [{ ok: { rid: 3, version: '1.0.13' } }]);
  const bar = page.locator('.update-new');
  await expect(bar).toHaveText(/Update v1\.0\.13 available/);
  await expect(bar.getByRole('button', { name: 'Install' })).toHaveCount(0);
  await page.locator('.tab-options-btn').click();
  await page.locator('.settings-nav-btn[data-section="about"]').click();
  await expect(page.locator('.update-check')).toBeVisible();
  await expect(page.locator('.update-install')).toHaveCount(0);
});

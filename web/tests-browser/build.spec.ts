import { test, expect, pauseClock, useLanguage, type Host } from './fixtures';
import type { Page } from '@playwright/test';

// Stored records as the build store keeps them, and a game build file for the drops.
const record = (className: string) => JSON.stringify({ className, skillSets: [], itemSets: [] });
const WITCH = record('Witch');
const MONK = record('Monk');
const MONK_FILE = JSON.stringify({ name: 'Monk plan', ascendancy: 'Monk' });
const WITCH_FILE = JSON.stringify({ name: 'Witch plan', ascendancy: 'Witch' });

async function open(page: Page, host: Host, current: string | null, aside: string | null = null) {
  await page.addInitScript(
    ([current, aside]) => {
      if (sessionStorage.getItem('seeded')) return;
      sessionStorage.setItem('seeded', '1');
      if (current) localStorage.setItem('TALLOWMARK_POB_BUILD_V1', current);
      if (aside) localStorage.setItem('CW_POB_BUILD_ASIDE_V1', aside);
    },
    [current, aside] as const,
  );
  await pauseClock(page);
  await host.install({ status: { standalone: true } });
  await useLanguage(page, 'en');
  await page.goto('/');
  await page.locator('.view-tab[data-tab="build"]').click();
}

/** The class of the stored current and aside builds. */
const stored = (page: Page) =>
  page.evaluate(() => {
    const cls = (key: string) => {
      const text = localStorage.getItem(key);
      return text === null ? null : (JSON.parse(text) as { className: string }).className;
    };
    return { current: cls('TALLOWMARK_POB_BUILD_V1'), aside: cls('CW_POB_BUILD_ASIDE_V1') };
  });

test.describe('build hold', () => {
  for (const [wait, undone] of [
    [7900, true],
    [8100, false],
  ] as const) {
    test(`clear, then ${wait} ms later the undo ${undone ? 'still works' : 'is gone'}`, async ({
      page,
      host,
    }) => {
      await open(page, host, WITCH);
      await page.locator('.build-clear').click();
      const bar = page.locator('.undo-bar[role="status"]');
      await expect(bar).toContainText('Build cleared.');
      expect((await stored(page)).current).toBeNull();
      await page.clock.runFor(wait);
      if (undone) {
        await bar.getByRole('button', { name: 'Undo' }).click();
        await expect(bar).toHaveCount(0);
        await expect(page.locator('.build-clear')).toBeVisible();
        expect((await stored(page)).current).toBe('Witch');
      } else {
        await expect(bar).toHaveCount(0);
        await expect(page.locator('.build-clear')).toHaveCount(0);
      }
    });
  }

  test('a start with an aside and a current build offers the aside back, without expiry', async ({
    page,
    host,
  }) => {
    await open(page, host, MONK, WITCH);
    const bar = page.locator('.undo-bar[role="status"]');
    await expect(bar).toContainText('CW build loaded in place of the previous one.');
    await page.clock.runFor(20_000);
    await bar.getByRole('button', { name: 'Undo' }).click();
    await expect(bar).toHaveCount(0);
    expect(await stored(page)).toEqual({ current: 'Witch', aside: null });
  });

  test('a start with only an aside build makes it current', async ({ page, host }) => {
    await open(page, host, null, WITCH);
    await expect(page.locator('.undo-bar')).toHaveCount(0);
    await expect(page.locator('.build-clear')).toBeVisible();
    expect(await stored(page)).toEqual({ current: 'Witch', aside: null });
  });

  test('a guide build sets the current one aside; clear then restores it', async ({
    page,
    host,
  }) => {
    await open(page, host, WITCH);
    await page.locator('.view-tab[data-tab="campaign"]').click();
    await page.evaluate(
      (text) => window.dispatchEvent(new CustomEvent('cw-open-build-tree', { detail: text })),
      MONK_FILE,
    );
    await expect(page.locator('.view-tab[data-tab="build"]')).toHaveClass(/active/);
    const bar = page.locator('.undo-bar[role="status"]');
    await expect(bar).toContainText('CW build loaded in place');
    expect((await stored(page)).aside).toBe('Witch');
    // The guide opens its tree; the overview holds the clear button.
    await expect(page.locator('.sub-tab[data-subtab="tree"]')).toHaveClass(/active/);
    await page.locator('.sub-tab[data-subtab="build"]').click();
    await page.locator('.build-clear').click();
    await expect(bar).toHaveCount(0);
    expect(await stored(page)).toEqual({ current: 'Witch', aside: null });
  });

  test('a guide build that does not parse changes nothing', async ({ page, host }) => {
    await open(page, host, WITCH);
    await page.locator('.view-tab[data-tab="campaign"]').click();
    const logged: string[] = [];
    page.on('console', (m) => logged.push(m.text()));
    await page.evaluate(() =>
      window.dispatchEvent(new CustomEvent('cw-open-build-tree', { detail: 'not a build' })),
    );
    await expect.poll(() => logged.some((l) => l.includes('CW build tree'))).toBe(true);
    await expect(page.locator('.view-tab[data-tab="campaign"]')).toHaveClass(/active/);
    expect(await stored(page)).toEqual({ current: 'Witch', aside: null });
  });
});

test.describe('drag and drop', () => {
  const cases: {
    name: string;
    paths: string[];
    hover: boolean;
    imports?: string;
    files?: Record<string, string>;
    error?: string;
  }[] = [
    {
      name: 'a text file then a capitalised build file imports the second',
      paths: ['/home/u/notes.txt', '/home/u/Witch.BUILD'],
      hover: true,
      imports: '/home/u/Witch.BUILD',
      files: { '/home/u/Witch.BUILD': WITCH_FILE },
    },
    {
      name: 'a json export imports',
      paths: ['/home/u/monk.Json'],
      hover: true,
      imports: '/home/u/monk.Json',
      files: { '/home/u/monk.Json': MONK_FILE },
    },
    {
      name: 'files of other kinds show no drop zone and import nothing',
      paths: ['/home/u/a.png', '/home/u/b.build.bak'],
      hover: false,
    },
    {
      name: 'an unreadable build file shows the read error and still opens the build tab',
      paths: ['/home/u/gone.build'],
      hover: true,
      imports: '/home/u/gone.build',
      error: 'Couldn’t read this file.',
    },
  ];

  for (const c of cases) {
    test(c.name, async ({ page, host }) => {
      await pauseClock(page);
      await host.install({ status: { standalone: true }, files: c.files ?? {} });
      await useLanguage(page, 'en');
      await page.goto('/');
      await expect(page.locator('.app-shell')).toBeVisible();
      await host.deliver('shell://drag-enter', { paths: c.paths, position: { x: 5, y: 5 } });
      await expect(page.locator('.build-drop-overlay')).toHaveCount(c.hover ? 1 : 0);
      await host.deliver('shell://drag-over', { position: { x: 6, y: 6 } });
      await host.deliver('shell://drag-drop', { paths: c.paths, position: { x: 6, y: 6 } });
      await expect(page.locator('.build-drop-overlay')).toHaveCount(0);
      const reads = async () => (await host.calls('read_text_file')).map((r) => r.args.path);
      if (!c.imports) {
        await page.clock.runFor(100);
        expect(await reads()).toEqual([]);
        await expect(page.locator('.view-tab[data-tab="campaign"]')).toHaveClass(/active/);
        return;
      }
      await expect.poll(reads).toEqual([c.imports]);
      await expect(page.locator('.view-tab[data-tab="build"]')).toHaveClass(/active/);
      if (c.error) {
        await expect(page.locator('.undo-bar[role="alert"]')).toContainText(c.error);
      } else {
        await expect(page.locator('.build-clear')).toBeVisible();
        const name = JSON.parse(c.files![c.imports]).name;
        expect(
          await page.evaluate(() => JSON.parse(localStorage.getItem('TALLOWMARK_POB_BUILD_V1')!)),
        ).toMatchObject({ buildName: name, source: 'ggg' });
      }
      await expect
        .poll(async () => (await host.cmds()).includes('plugin:window|set_focus'))
        .toBe(true);
    });
  }

  test('leaving the window hides the drop zone', async ({ page, host }) => {
    await host.install({ status: { standalone: true } });
    await page.goto('/');
    await expect(page.locator('.app-shell')).toBeVisible();
    await host.deliver('shell://drag-enter', { paths: ['/a.build'], position: { x: 1, y: 1 } });
    await expect(page.locator('.build-drop-overlay')).toBeVisible();
    await host.deliver('shell://drag-leave', null);
    await expect(page.locator('.build-drop-overlay')).toHaveCount(0);
  });
});

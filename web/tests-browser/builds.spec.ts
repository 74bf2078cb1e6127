// The build tab with a mock host: importing (paste links, the last import winning, refused
// writes), the guide's tree and its aside build, the calculations, the passive tree's pick and
// pan, the guides' addresses, sharing, and the overview's upgrade search.
import { readFileSync } from 'node:fs';
import type { Page } from '@playwright/test';
import { test, expect, useLanguage, type Host } from './fixtures';
import { CALC, CODE, STORED, XML } from './build-data';
import type { MockSetup } from './mock-host';

const guides = JSON.parse(
  readFileSync(new URL('../src/lib/builds/guides/guides.json', import.meta.url), 'utf8'),
) as {
  generated: string;
  builds: { slug: string; url: string; buildFile?: unknown; phases: unknown[] }[];
};

const KEY = 'TALLOWMARK_POB_BUILD_V1';

async function start(
  page: Page,
  host: Host,
  { build = STORED as unknown, setup = {} as MockSetup, locale = 'it' as 'it' | 'en' } = {},
) {
  await page.addInitScript(
    ([key, text]) => {
      if (sessionStorage.getItem('seeded')) return;
      sessionStorage.setItem('seeded', '1');
      if (text) localStorage.setItem(key, text);
    },
    [KEY, build ? JSON.stringify(build) : ''] as const,
  );
  await useLanguage(page, locale);
  await host.install({ status: { standalone: true }, ...setup });
  await page.goto('/');
  await page.locator('.view-tab[data-tab="build"]').click();
}

async function importText(page: Page, text: string) {
  if (!(await page.locator('.pob-input').isVisible())) {
    await page.locator('.tab-options-btn').click();
    await page.locator('.settings-nav-btn[data-section="importBuilds"]').click();
  }
  await page.locator('.pob-input').fill(text);
  await page.locator('.build-import').click();
}

const storedBuild = (page: Page) =>
  page.evaluate((key) => JSON.parse(localStorage.getItem(key) ?? 'null'), KEY);

test.describe('import', () => {
  test('a paste link fetches its id and imports the build; a failed fetch says so', async ({
    page,
    host,
  }) => {
    await host.handle('fetch_pobb_code', (args, mock) =>
      args.buildId === 'u/me/Good1'
        ? { ok: mock.state.extra.code }
        : {
            error:
              'pastebuild returned HTTP 404 Not Found — paste the export code directly instead',
          },
    );
    await start(page, host, { build: null, locale: 'en', setup: { extra: { code: CODE } } });
    await importText(page, 'https://pastebuild.net/pob/Bad1');
    await expect(page.locator('.build-import-error')).toHaveText(
      'Couldn’t get the build from pastebuild.net: paste the Path of Building code.',
    );
    await importText(page, 'https://pastebuild.net/u/me/Good1');
    await expect(page.locator('.build-import')).toHaveText('✓ Imported');
    expect((await host.calls('fetch_pobb_code')).map((c) => c.args)).toEqual([
      { buildId: 'Bad1' },
      { buildId: 'u/me/Good1' },
    ]);
    await page.locator('.back-settings').click();
    await expect(page.locator('.build-name')).toHaveText('Deadeye');
    await expect(page.locator('.item-cell[data-slot="ring1"]')).toContainText('Gale Loop');
    await expect(page.locator('.skill-group').first()).toContainText('Lightning Arrow');
  });

  for (const [name, xml] of [
    ['a tag left open', '<PathOfBuilding2><Build></PathOfBuilding2>'],
    ['text after the root', '<PathOfBuilding2><Build/></PathOfBuilding2><x>'],
    ['a broken attribute deep inside', XML.replace('level="18"', 'level=18')],
  ] as const) {
    test(`the browser's XML parser refuses ${name} as incomplete`, async ({ page, host }) => {
      await start(page, host, { build: null, locale: 'en' });
      await importText(page, xml);
      await expect(page.locator('.build-import-error')).toHaveText(
        'This build is incomplete: copy the whole of it again.',
      );
      expect(await storedBuild(page)).toBeNull();
    });
  }

  test('the last import started wins over a slow paste fetch', async ({ page, host }) => {
    await host.handle(
      'fetch_pobb_code',
      (_args, mock) =>
        new Promise((resolve) => {
          mock.state.extra.release = () => resolve({ ok: mock.state.extra.code });
        }),
    );
    const file = JSON.stringify({ name: 'Monk plan', ascendancy: 'Monk' });
    await start(page, host, {
      build: null,
      setup: { extra: { code: CODE }, files: { '/d/monk.build': file } },
    });
    await importText(page, 'pastebuild.net/Slow1');
    await expect.poll(async () => (await host.calls('fetch_pobb_code')).length).toBe(1);
    await host.deliver('shell://drag-drop', { paths: ['/d/monk.build'], position: { x: 5, y: 5 } });
    await expect.poll(async () => (await storedBuild(page))?.buildName).toBe('Monk plan');
    const first = (await storedBuild(page)).importedAt;
    await host.run((mock) => (mock.state.extra.release as () => void)());
    await page.waitForTimeout(300);
    expect((await storedBuild(page)).buildName).toBe('Monk plan');
    await host.deliver('shell://drag-drop', { paths: ['/d/monk.build'], position: { x: 5, y: 5 } });
    await expect.poll(async () => (await storedBuild(page)).importedAt).toBeGreaterThan(first);
  });

  test('a refused write removes the stored build, so the old one does not come back', async ({
    page,
    host,
  }) => {
    await page.addInitScript((key) => {
      const set = Storage.prototype.setItem;
      Storage.prototype.setItem = function (k: string, v: string) {
        if (k === key && (window as unknown as { refuse?: boolean }).refuse)
          throw new DOMException('full', 'QuotaExceededError');
        return set.call(this, k, v);
      };
    }, KEY);
    await start(page, host);
    await page.evaluate(() => ((window as unknown as { refuse: boolean }).refuse = true));
    await importText(page, XML.replace('className="Ranger"', 'className="Witch"'));
    await expect.poll(() => storedBuild(page)).toBeNull();
    await page.reload();
    await page.locator('.view-tab[data-tab="build"]').click();
    await expect(page.getByText('Nessuna build importata')).toBeVisible();
  });

  test('saving and clearing tell the window that the build changed', async ({ page, host }) => {
    await page.addInitScript(() => {
      const w = window as unknown as { changes: number };
      w.changes = 0;
      window.addEventListener('tallowmark:build-changed', () => w.changes++);
    });
    await start(page, host, { build: null });
    await importText(page, XML);
    await expect(page.locator('.build-import')).toContainText('✓');
    await page.locator('.back-settings').click();
    await page.locator('.build-clear').click();
    expect(await page.evaluate(() => (window as unknown as { changes: number }).changes)).toBe(2);
  });

  test('a shared build is checked against the record’s types and copied in its order', async ({
    page,
    host,
  }) => {
    await start(page, host, { locale: 'en' });
    await page.locator('.share').click();
    await expect(page.locator('.share-notice')).toHaveText(
      'Copiata: si incolla in Impostazioni › Importazione build.',
    );
    const text = (await host.calls('copy_text'))[0].args.text as string;
    expect(Object.keys(JSON.parse(text))).toEqual(['v', 'app', 'build']);
    const bad = JSON.parse(text);
    bad.build.sourceUrl = 'javascript:alert(1)';
    await importText(page, JSON.stringify(bad));
    await expect(page.locator('.build-import-error')).toHaveText(
      'This shared build is incomplete: copy it again from Wickmere.',
    );
    bad.build.sourceUrl = 'https://cinderwell.it/build/x/';
    bad.build.level = '68';
    await importText(page, JSON.stringify(bad));
    await expect(page.locator('.build-import-error')).toContainText('shared build is incomplete');
    await importText(page, text);
    await expect(page.locator('.build-import')).toContainText('✓');
  });

  test('a refused copy says so for four seconds', async ({ page, host }) => {
    await start(page, host, { setup: { failing: { copy_text: 'no clipboard' } } });
    await page.clock.install();
    await page.locator('.share').click();
    await expect(page.locator('.share-notice')).toHaveText('Non sono riuscito a copiarla');
    await page.clock.runFor(4100);
    await expect(page.locator('.share-notice')).toHaveCount(0);
  });
});

test.describe('guides', () => {
  test('a guide’s tree sets the build aside, which survives a reload until undone', async ({
    page,
    host,
  }) => {
    await start(page, host);
    const file = JSON.stringify(guides.builds[2].buildFile);
    await page.evaluate(
      (detail) => window.dispatchEvent(new CustomEvent('cw-open-build-tree', { detail })),
      file,
    );
    await expect(page.locator('.sub-tab[data-subtab="tree"]')).toHaveClass(/active/);
    const bar = page.locator('.undo-bar[role="status"]');
    await expect(bar).toContainText('Build CW caricata al posto di quella di prima.');
    await expect(page.locator('[data-testid="tree-status"]')).toContainText('punti passivi');
    await page.reload();
    await page.locator('.view-tab[data-tab="build"]').click();
    await expect(bar).toContainText('Build CW caricata');
    await bar.getByRole('button').click();
    await expect(bar).toHaveCount(0);
    expect((await storedBuild(page)).ascendClassName).toBe('Deadeye');
  });

  test('a guide page opens only on the maker’s site, and gem icons take encoded ids', async ({
    page,
    host,
  }) => {
    const list = structuredClone(guides);
    list.generated = '2027-01-01T00:00:00Z';
    list.builds = [structuredClone(guides.builds[6]), structuredClone(guides.builds[6])];
    list.builds[0].slug = 'good';
    list.builds[1].slug = 'evil';
    list.builds[1].url = 'https://evil.example/build/evil/';
    const gem = (list.builds[0].phases[0] as { groups: { gems: { id: string }[] }[] }).groups[0]
      .gems[0];
    gem.id = 'a/b c?d';
    await start(page, host, { setup: { answers: { cw_builds_remote: list } } });
    const pick = page.locator('.guide-card select');
    await expect(pick.locator('option')).toHaveCount(3);
    await pick.selectOption('good');
    await expect(page.locator('.gem img').first()).toHaveAttribute(
      'src',
      'https://cinderwell.it/wp-content/themes/cw-2026/assets/img/gemme/a%2Fb%20c%3Fd.webp',
    );
    await page.locator('.guide-card .site').click();
    await expect
      .poll(async () => (await host.calls('plugin:opener|open_url')).map((c) => c.args.url))
      .toEqual(['https://cinderwell.it/build/cyclone-smith-of-kitava/#atto-1']);
    await pick.selectOption('evil');
    await expect(page.locator('.guide-card .phase-title')).toBeVisible();
    await expect(page.locator('.guide-card .site')).toHaveCount(0);
    expect(
      JSON.parse((await page.evaluate(() => localStorage.getItem('CW_BUILDS_REMOTE_V1')))!)
        .generated,
    ).toBe('2027-01-01T00:00:00Z');
  });
});

test.describe('calculations', () => {
  test.beforeEach(async ({ host }) => {
    await host.handle('pob_calc', (args, mock) => {
      const extra = mock.state.extra as {
        calc: Record<string, unknown>;
        mode?: string;
        hold?: boolean;
      };
      if (extra.mode === 'error') return { ok: { error: 'Lua: attempt to index nil' } };
      if (extra.mode === 'missing') return { error: 'POB_MISSING' };
      const group = args.mainSocketGroup;
      const answer =
        group === 2
          ? { ...extra.calc, mainSocketGroup: 2, mainSkill: 'Herald of Thunder' }
          : { ...extra.calc, mainSocketGroup: 1 };
      return new Promise((resolve) => setTimeout(() => resolve({ ok: answer }), 200));
    });
  });

  test('shows the engine’s numbers, recalculates another group and keeps both', async ({
    page,
    host,
  }) => {
    await start(page, host, { setup: { extra: { calc: CALC } } });
    await page.locator('.sub-tab[data-subtab="calcs"]').click();
    await expect(page.getByText('Calcolo in corso…')).toBeVisible();
    await expect(page.locator('[data-stat="dps"]')).toHaveText('123.457');
    await expect(page.locator('.big .label').first()).toHaveText('DPS · Lightning Arrow');
    await expect(page.locator('[data-stat="Life"]')).toHaveText('1.843');
    await expect(page.locator('[data-stat="Spirit"]')).toHaveClass(/negative/);
    await expect(page.locator('[data-stat="ColdResist"]')).toHaveClass(/low/);
    await expect(page.locator('[data-stat="ChaosResist"]')).not.toHaveClass(/low/);
    await expect(page.locator('[data-stat="MovementSpeed"]')).toHaveText('27%');
    expect((await host.calls('pob_calc'))[0].args).toEqual({ xml: STORED.pobXml });
    await page.locator('.skill-pick select').selectOption('2');
    await expect(page.locator('.big .label').first()).toHaveText('DPS · Herald of Thunder');
    await page.locator('.skill-pick select').selectOption('1');
    await expect(page.locator('.big .label').first()).toHaveText('DPS · Lightning Arrow');
    expect((await host.calls('pob_calc')).map((c) => c.args.mainSocketGroup)).toEqual([
      undefined,
      2,
    ]);
    await page.locator('.sub-tab[data-subtab="tree"]').click();
    await page.locator('.sub-tab[data-subtab="calcs"]').click();
    await expect(page.locator('[data-stat="Life"]')).toHaveText('1.843');
    expect(await host.calls('pob_calc')).toHaveLength(2);
  });

  test('an error answer fails with a retry, and a missing engine says where it belongs', async ({
    page,
    host,
  }) => {
    await start(page, host, { setup: { extra: { calc: CALC, mode: 'error' } } });
    await page.locator('.sub-tab[data-subtab="calcs"]').click();
    const failed = page.locator('.failed p');
    await expect(failed).toHaveText('Path of Building non è riuscito a calcolare la build.');
    await expect(failed).toHaveAttribute('title', 'Lua: attempt to index nil');
    await host.run((mock) => ((mock.state.extra as { mode: string }).mode = 'missing'));
    await page.locator('.failed button').click();
    await expect(failed).toHaveText(
      'Manca la cartella «pob» accanto a Wickmere.exe: copia di nuovo tutta la cartella del programma.',
    );
    await host.run((mock) => ((mock.state.extra as { mode: string }).mode = ''));
    await page.locator('.failed button').click();
    await expect(page.locator('[data-stat="Life"]')).toHaveText('1.843');
  });

  test('a late answer for an older build is not shown', async ({ page, host }) => {
    await start(page, host, {
      setup: {
        extra: { calc: CALC },
        files: { '/d/witch.xml.build': XML.replace('className="Ranger"', 'className="Witch"') },
      },
    });
    await host.handle('pob_calc', (args, mock) => {
      const extra = mock.state.extra as { calc: Record<string, unknown>; n?: number };
      extra.n = (extra.n ?? 0) + 1;
      const life = extra.n === 1 ? 1 : 2;
      const wait = extra.n === 1 ? 1500 : 10;
      return new Promise((resolve) =>
        setTimeout(() => resolve({ ok: { ...extra.calc, player: { Life: life } } }), wait),
      );
    });
    await page.reload();
    await page.locator('.view-tab[data-tab="build"]').click();
    await page.locator('.sub-tab[data-subtab="calcs"]').click();
    await expect(page.getByText('Calcolo in corso…')).toBeVisible();
    await host.deliver('shell://drag-drop', {
      paths: ['/d/witch.xml.build'],
      position: { x: 5, y: 5 },
    });
    await expect(page.locator('[data-stat="Life"]')).toHaveText('2');
    await page.waitForTimeout(1800);
    await expect(page.locator('[data-stat="Life"]')).toHaveText('2');
  });

  test('a game build file cannot be calculated', async ({ page, host }) => {
    const file = JSON.stringify({ name: 'Monk plan', ascendancy: 'Monk' });
    await start(page, host, { build: null, setup: { files: { '/d/m.build': file } } });
    await host.deliver('shell://drag-drop', { paths: ['/d/m.build'], position: { x: 5, y: 5 } });
    await page.locator('.sub-tab[data-subtab="calcs"]').click();
    await expect(page.locator('.calcs .note')).toHaveText(
      'Le build salvate dal gioco non si possono calcolare: importa un codice di Path of Building o un link di condivisione.',
    );
    expect(await host.calls('pob_calc')).toHaveLength(0);
  });
});

test.describe('passive tree', () => {
  test('a 6 pixel drag only pans; a 5 pixel drag picks the node under it', async ({
    page,
    host,
  }) => {
    await start(page, host);
    await page.locator('.sub-tab[data-subtab="tree"]').click();
    const svg = page.locator('.tree-view svg');
    await expect(svg).toBeVisible();
    const notable = page.locator('circle.t-notable.on').first();
    const at = async () => {
      const b = (await notable.boundingBox())!;
      return { x: b.x + b.width / 2, y: b.y + b.height / 2 };
    };
    const before = await svg.getAttribute('viewBox');
    let p = await at();
    await page.mouse.move(p.x, p.y);
    await page.mouse.down();
    await page.mouse.move(p.x + 3, p.y + 3);
    await page.mouse.up();
    await expect(page.locator('.node-card')).toHaveCount(0);
    expect(await svg.getAttribute('viewBox')).not.toBe(before);
    p = await at();
    await page.mouse.move(p.x, p.y);
    await page.mouse.down();
    await page.mouse.move(p.x + 3, p.y + 2);
    await page.mouse.up();
    await expect(page.locator('.node-card .type')).toHaveText('Notable · nella build');
    await page.locator('.node-card .close').click();
    await expect(page.locator('.node-card')).toHaveCount(0);
  });

  test('follows the character’s progress with the next point named', async ({ page, host }) => {
    await page.addInitScript(() =>
      localStorage.setItem(
        'TALLOWMARK_POE2_ACTIVE_CHARACTER_V1',
        JSON.stringify({ name: 'Vex', cls: 'Ranger', level: 3 }),
      ),
    );
    const game = JSON.stringify({
      name: 'Piano',
      ascendancy: 'Ranger',
      passives: ['ranger_dexterity_0_0', 'ranger_attribute_0_1', 'ranger_notable_0_4'].map(
        (id) => ({ id }),
      ),
    });
    await start(page, host, { build: null, setup: { files: { '/d/p.build': game } } });
    await host.deliver('shell://drag-drop', { paths: ['/d/p.build'], position: { x: 5, y: 5 } });
    await page.locator('.sub-tab[data-subtab="tree"]').click();
    await expect(page.locator('[data-testid="tree-status"]')).toContainText(
      'Vex ha 0 dei 3 punti della build',
    );
    await expect(page.locator('.next-label')).toHaveText('Dexterity');
    await expect(page.locator('circle.todo.next')).toHaveCount(1);
  });
});

test.describe('overview', () => {
  test('an item’s upgrade search opens the stash builder with four groups and copies it', async ({
    page,
    host,
  }) => {
    await page.addInitScript(() => {
      Object.defineProperty(navigator, 'clipboard', {
        value: { writeText: () => Promise.reject(new Error('refused')) },
      });
    });
    await start(page, host, { build: { ...STORED, itemSets: [] } });
    await page.reload();
    await page.locator('.view-tab[data-tab="build"]').click();
    await expect(page.locator('.item-cell')).toHaveCount(0);
    await page.evaluate((key) => localStorage.removeItem(key), KEY);
    await importText(page, XML);
    await expect(page.locator('.build-import')).toContainText('✓');
    await page.locator('.back-settings').click();
    await page.locator('.item-cell[data-slot="trinket"] .upgrade').click();
    await expect(page.getByRole('status')).toHaveText(
      'Questo oggetto non ha modificatori da cercare.',
    );
    await expect(page.locator('.view-tab[data-tab="build"]')).toHaveClass(/active/);
    await page.getByRole('button', { name: 'Cerca upgrade per Anello sx' }).click();
    await expect(page.locator('.view-tab[data-tab="stash"]')).toHaveClass(/active/);
    await expect(page.locator('[data-testid="regex-import-note"]')).toHaveText(
      'Ricerca consigliata · Anello sx',
    );
    await expect(page.locator('.group-chip')).toHaveCount(4);
    const copied = (await host.calls('copy_text')).map((c) => c.args.text);
    await expect(page.locator('[data-testid="regex-result"]')).toHaveText(copied[0] as string);
  });
});

test('the build folder’s files are offered by author, and choosing one loads it', async ({
  page,
  host,
}) => {
  const files = [
    { name: "Ada's Storm", path: '/b/1.build', author: null, ascendancy: 'Deadeye1', modified: 3 },
    { name: 'Frost', path: '/b/2.build', author: 'Bo', ascendancy: null, modified: 2 },
    { name: 'Loose', path: '/b/3.build', author: null, ascendancy: null, modified: 1 },
  ];
  await start(page, host, {
    setup: {
      store: { TALLOWMARK_BUILD_FOLDER_V1: '/b' },
      answers: { list_build_files: files },
      files: { '/b/2.build': JSON.stringify({ name: 'Frost', ascendancy: 'Monk', author: 'Bo' }) },
    },
  });
  const picker = page.locator('#build-library');
  await expect(picker.locator('optgroup')).toHaveCount(3);
  const groups = await picker
    .locator('optgroup')
    .evaluateAll((gs) =>
      gs.map((g) => [
        g.getAttribute('label'),
        [...g.querySelectorAll('option')].map((o) => o.textContent),
      ]),
    );
  expect(groups).toEqual([
    ['Ada', ['Storm · Deadeye']],
    ['Bo', ['Frost']],
    ['Altre build', ['Loose']],
  ]);
  await expect(picker.locator('option[disabled]')).toHaveText('Seleziona una build…');
  await picker.selectOption('/b/2.build');
  await expect(page.locator('.build-name')).toHaveText('Frost');
  await expect(page.locator('.build-facts')).toContainText('di Bo');
  await expect(picker).toHaveValue('/b/2.build');
  await expect(picker.locator('option[disabled]')).toHaveCount(0);
  expect((await host.calls('read_text_file')).map((c) => c.args.path)).toEqual(['/b/2.build']);
});

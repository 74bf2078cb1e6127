// The price tab against a mock host: the clipboard poll, the search and its errors, the
// automatic-search switch and the shipped data when the trade site is away.
import { readFileSync } from 'node:fs';
import type { Page } from '@playwright/test';
import { test, expect, pauseClock, useLanguage, T0, type Host } from './fixtures';
import { MAGIC_RING_EN, RARE_RING_EN, RARE_RING_IT } from '../src/lib/price/fixtures/items';

const shipped = (name: string) =>
  JSON.parse(readFileSync(new URL(`../static/data/${name}`, import.meta.url), 'utf8'));
const LIVE = {
  'price_check_data:stats': shipped('trade-stats.json'),
  'price_check_data:items': shipped('trade-items.json'),
  'price_check_data:leagues': {
    result: [
      { id: 'Standard' },
      { id: 'Dawn of Embers' },
      { id: 'HC Dawn of Embers' },
      { id: 'Hardcore' },
    ],
  },
};
const RESULT = {
  currency: 'exalted',
  min: 4,
  results: [
    { amount: null, currency: '', ilvl: null, indexed: '', name: '', typeLine: 'Sapphire Ring' },
    {
      amount: 4,
      currency: 'exalted',
      ilvl: 79,
      indexed: new Date(T0 + 60_000 - 3 * 3_600_000).toISOString(),
      name: 'Doom Loop',
      typeLine: 'Sapphire Ring',
    },
    { amount: 2.5, currency: 'divine', ilvl: 80, indexed: '', name: '', typeLine: 'Ruby Ring' },
  ],
  searchUrl: 'https://trade.invalid/trade2/search/poe2/Dawn of Embers/Q1',
  total: 321,
};

async function openPrice(
  page: Page,
  host: Host,
  answers: Record<string, unknown>,
  options: { locale?: 'it' | 'en'; failing?: Record<string, string> } = {},
) {
  await pauseClock(page);
  await host.install({ status: { standalone: true }, answers, failing: options.failing ?? {} });
  await useLanguage(page, options.locale ?? 'it');
  await page.goto('/');
  await page.locator('.view-tab[data-tab="price"]').click();
  await expect(page.locator('.price-league select')).toBeEnabled();
}

async function copy(page: Page, host: Host, text: string) {
  await host.update((state, text) => (state.answers.price_check_clipboard = text), text);
  await page.clock.runFor(1000);
}

test('a copied item is searched at once and its listings shown', async ({ page, host }) => {
  await openPrice(page, host, { ...LIVE, price_check_search: RESULT });
  await expect(page.locator('.price-league select')).toHaveValue('Dawn of Embers');
  await copy(page, host, RARE_RING_EN);
  await expect(page.locator('.price-from')).toHaveText('da 4 Exalted Orb');
  await expect(page.locator('.price-total')).toHaveText('321 annunci');
  const listings = page.locator('.price-listings li');
  await expect(listings).toHaveCount(3);
  await expect(listings.nth(0)).toContainText('— Sapphire Ring');
  await expect(listings.nth(1)).toContainText('4 Exalted Orb');
  await expect(listings.nth(1)).toContainText('Doom Loop · ilvl 79');
  await expect(listings.nth(1)).toContainText('3 ore fa');
  await expect(listings.nth(2)).toContainText('2.5 Divine Orb');

  const searches = await host.calls('price_check_search');
  expect(searches).toHaveLength(1);
  expect(searches[0].args.league).toBe('Dawn of Embers');
  const query = JSON.parse(searches[0].args.queryJson as string);
  expect(query.sort).toEqual({ price: 'asc' });
  expect(query.query.type).toBe('Sapphire Ring');
  expect(query.query.stats[0].filters).toHaveLength(4);
  expect(query.query.stats[0].filters[0].value).toEqual({ min: 55 });
  await expect(page.locator('.price-mods li')).toHaveCount(7);

  // The same text again is no new item; another one and then the first again are.
  await page.clock.runFor(1000);
  expect(await host.calls('price_check_search')).toHaveLength(1);
  await copy(page, host, MAGIC_RING_EN);
  await expect(page.locator('.price-item-name')).toHaveText('Sapphire Ring');
  // The poll skips its turn while a search runs: let this one end before the next copy.
  await expect.poll(async () => (await host.calls('price_check_search')).length).toBe(2);
  await expect(page.getByRole('button', { name: 'Cerca', exact: true })).toBeEnabled();
  await copy(page, host, RARE_RING_EN);
  await expect(page.locator('.price-item-name')).toHaveText('Doom Loop');
  await expect.poll(async () => (await host.calls('price_check_search')).length).toBe(3);

  await page.getByRole('button', { name: 'Apri sul trade' }).click();
  await expect
    .poll(async () => (await host.calls('plugin:opener|open_url')).map((c) => c.args.url))
    .toEqual([RESULT.searchUrl]);
});

test('with automatic search off a copied item waits for the button', async ({ page, host }) => {
  await openPrice(page, host, {
    ...LIVE,
    price_check_search: { ...RESULT, results: [], min: null, currency: null, total: 0 },
  });
  await page.getByLabel('Cerca appena copi un oggetto').uncheck();
  expect(await page.evaluate(() => localStorage.getItem('CW_PRICE_AUTO'))).toBe('0');
  await copy(page, host, RARE_RING_IT);
  await expect(page.locator('.price-item-name')).toHaveText('Cerchio del Destino');
  // An Italian item shows the trade's own text of each line.
  await expect(page.locator('.price-trade-text').first()).toHaveText('+#% to Cold Resistance');
  await expect(page.locator('.price-muted')).toContainText('1 riga non si può cercare sul trade.');
  expect(await host.calls('price_check_search')).toHaveLength(0);
  await page.getByRole('button', { name: 'Cerca', exact: true }).click();
  await expect(
    page.getByText('Nessun annuncio con questi filtri: prova a toglierne uno.'),
  ).toBeVisible();
  await expect(page.locator('.price-total')).toHaveText('0 annunci');
});

for (const [error, shown] of [
  ['trade:limit:59', 'Troppe ricerche: il trade ti fa aspettare 59 s.'],
  ['trade:limit:61', 'Troppe ricerche: il trade ti fa aspettare 2 min.'],
  ['trade:down:0', 'Il trade non risponde. Riprova tra poco.'],
  ['trade:down:503', 'Il trade non risponde. Riprova tra poco.'],
  ['trade:refused:Invalid stat id', 'Il trade non accetta questa ricerca: Invalid stat id'],
  ['Scegli una lega (es. Standard).', 'Scegli una lega (es. Standard).'],
]) {
  test(`the search error ${error} reads "${shown}"`, async ({ page, host }) => {
    await openPrice(page, host, LIVE, { failing: { price_check_search: error } });
    await copy(page, host, RARE_RING_EN);
    await expect(page.locator('.price-error')).toHaveText(shown);
    // The item stays, so the player can search again.
    await expect(page.locator('.price-item-name')).toHaveText('Doom Loop');
    await expect(page.getByRole('button', { name: 'Cerca', exact: true })).toBeEnabled();
  });
}

test('without the trade site the shipped data serves and the view says so', async ({
  page,
  host,
}) => {
  await openPrice(
    page,
    host,
    { price_check_search: RESULT },
    {
      locale: 'en',
      failing: { price_check_data: 'Trade non raggiungibile: Could not connect to server' },
    },
  );
  await expect(page.locator('.price-offline')).toContainText(
    'The trade site is not answering: new leagues and mods may be missing.',
  );
  await expect(page.locator('.price-league option')).toHaveText(['Standard', 'Hardcore']);
  await copy(page, host, RARE_RING_EN);
  await expect(page.locator('.price-from')).toHaveText('da 4 Exalted Orb');
  expect((await host.calls('price_check_search'))[0].args.league).toBe('Standard');

  // The trade site is back: the retry loads the live lists and the note goes.
  await host.update((state, live) => {
    delete state.failing.price_check_data;
    Object.assign(state.answers, live);
  }, LIVE);
  await page.getByRole('button', { name: 'Try again' }).click();
  await expect(page.locator('.price-offline')).toHaveCount(0);
  await expect(page.locator('.price-league select')).toHaveValue('Dawn of Embers');
});

test('pasted text is read without searching', async ({ page, host }) => {
  await openPrice(page, host, { ...LIVE, price_check_search: RESULT });
  await page.getByText('Testo dell’oggetto').click();
  const use = page.getByRole('button', { name: 'Usa questo testo' });
  await expect(use).toBeDisabled();
  await page.getByPlaceholder('Incolla qui un oggetto copiato').fill('not an item at all');
  await use.click();
  await expect(page.locator('.price-error')).toHaveText(
    'Negli appunti non c’è un oggetto del gioco: copiane uno con Ctrl+C.',
  );
  await page.getByPlaceholder('Incolla qui un oggetto copiato').fill(MAGIC_RING_EN);
  await use.click();
  await expect(page.locator('.price-item-name')).toHaveText('Sapphire Ring');
  expect(await host.calls('price_check_search')).toHaveLength(0);
});

for (const locale of ['it', 'en'] as const) {
  test(`price tab at the default size and zoom, ${locale}`, async ({ browser, host: _host }) => {
    // 640 x 860 at a zoom of 1.4 leaves this many CSS pixels.
    const context = await browser.newContext({
      viewport: { width: 457, height: 614 },
      deviceScaleFactor: 1.4,
    });
    const page = await context.newPage();
    const { Host } = await import('./fixtures');
    const host = new Host(page);
    await openPrice(page, host, { ...LIVE, price_check_search: RESULT }, { locale });
    await copy(page, host, RARE_RING_IT);
    await expect(page.locator('.price-listings li')).toHaveCount(3);
    const overflow = await page.evaluate(() => {
      const view = document.querySelector('.price-view') as HTMLElement;
      return view.scrollWidth - view.clientWidth;
    });
    expect(overflow).toBe(0);
    await page.evaluate(() => document.fonts.ready);
    await page.screenshot({ path: `test-results/screenshots/price-${locale}.png` });
    await page.locator('.price-paste summary').click();
    await page.locator('.price-paste').scrollIntoViewIfNeeded();
    await page.screenshot({ path: `test-results/screenshots/price-${locale}-end.png` });
    await context.close();
  });
}

test('incomplete data older than two minutes is loaded again before a search', async ({
  page,
  host,
}) => {
  await openPrice(
    page,
    host,
    { price_check_search: RESULT },
    { failing: { price_check_data: 'Trade HTTP 503' } },
  );
  await copy(page, host, MAGIC_RING_EN);
  await expect(page.locator('.price-total')).toHaveText('321 annunci');
  expect(await host.calls('price_check_data')).toHaveLength(3); // fresh enough: no reload
  await page.clock.runFor(120_000);
  await copy(page, host, RARE_RING_EN);
  await expect.poll(async () => (await host.calls('price_check_search')).length).toBe(2);
  const calls = await host.calls();
  const lastData = calls.findLastIndex((c) => c.cmd === 'price_check_data');
  const lastSearch = calls.findLastIndex((c) => c.cmd === 'price_check_search');
  expect(calls.filter((c) => c.cmd === 'price_check_data')).toHaveLength(6);
  expect(lastData).toBeLessThan(lastSearch);
});

test('a failed load says why and the retry loads again', async ({ page, host }) => {
  await page.route('**/data/trade-stats.json', (route) => route.fulfill({ status: 404 }));
  await pauseClock(page);
  await host.install({
    status: { standalone: true },
    failing: { price_check_data: 'Trade HTTP 503' },
  });
  await page.goto('/');
  await page.locator('.view-tab[data-tab="price"]').click();
  await expect(page.locator('.price-error')).toHaveText('Dati del trade non disponibili.');
  await expect(page.locator('.price-league select')).toBeDisabled();
  await page.unroute('**/data/trade-stats.json');
  await page.getByRole('button', { name: 'Riprova' }).click();
  await expect(page.locator('.price-league select')).toBeEnabled();
  await expect(page.locator('.price-error')).toHaveCount(0);
});

test('a search after the trade came back goes out with its ids, keeping the ticks', async ({
  page,
  host,
}) => {
  await openPrice(
    page,
    host,
    { price_check_search: RESULT },
    { failing: { price_check_data: 'Trade HTTP 503' } },
  );
  await page.getByLabel('Cerca appena copi un oggetto').uncheck();
  await copy(page, host, RARE_RING_EN);
  await expect(page.locator('.price-mods li')).toHaveCount(7);
  // The player leaves out the life line.
  await page.locator('.price-mods li').nth(1).getByRole('checkbox').uncheck();
  const stats = shipped('trade-stats.json');
  for (const group of stats.result)
    for (const entry of group.entries) entry.id = entry.id.replace('.stat_', '.live_');
  await host.update(
    (state, live) => {
      delete state.failing.price_check_data;
      Object.assign(state.answers, live);
    },
    { ...LIVE, 'price_check_data:stats': stats },
  );
  await page.clock.runFor(120_000);
  await page.getByRole('button', { name: 'Cerca', exact: true }).click();
  await expect(page.locator('.price-total')).toHaveText('321 annunci');
  const [search] = await host.calls('price_check_search');
  const filters = JSON.parse(search.args.queryJson as string).query.stats[0].filters;
  expect(filters.map((f: { id: string }) => f.id)).toEqual([
    'explicit.live_2073410902',
    'explicit.live_3503130991',
    'explicit.live_2708841521',
  ]);
});

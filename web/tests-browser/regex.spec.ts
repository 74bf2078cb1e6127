// The stash tab's search-string builder against the mock host.
import { test, expect, useLanguage, type Host } from './fixtures';
import type { Page } from '@playwright/test';

async function open(page: Page, host: Host, locale: 'it' | 'en' = 'en') {
  // The default window (640 × 860) at the default interface zoom.
  await page.setViewportSize({ width: 457, height: 614 });
  await useLanguage(page, locale);
  await page.addInitScript(() => localStorage.setItem('CW_REGEX_LANGUAGE_V1', 'en'));
  await host.install({ status: { standalone: true } });
  await page.goto('/');
  await page.locator('.view-tab[data-tab="stash"]').click();
  await expect(page.locator('.regex-view')).toBeVisible();
}

test('a waystone string copies exactly as shown and pastes back into the same settings', async ({
  page,
  host,
}) => {
  await open(page, host);
  await page.getByRole('button', { name: 'Waystones' }).click();
  await page.getByLabel('Tier Min').fill('5');
  await page.getByLabel('Tier Max').fill('12');
  const wanted = page.locator('.conditions').first();
  await wanted.getByRole('button', { name: /Extra Cold/ }).click();
  await wanted.getByRole('button', { name: /increased Monster Damage/ }).click();
  await wanted.locator('input.value').fill('25');
  const unwanted = page.locator('.conditions').nth(1);
  await unwanted.getByRole('button', { name: /Poison on Hit/ }).click();
  await page.getByLabel('Delirious').check();

  const result = page.getByTestId('regex-result');
  await expect(result).toContainText('!"s poi"');
  const shown = (await result.textContent())!;
  expect(shown).toContain('"r [5-9]\\)|1[012]\\)"');
  expect(shown).toContain('tra co');

  await page.getByRole('button', { name: 'Copy to clipboard' }).first().click();
  await expect
    .poll(async () => (await host.calls('copy_text')).map((c) => c.args.text))
    .toEqual([shown]);

  await page.locator('button[title="Reset all categories"]').click();
  await expect(result).toHaveText('add patterns below…');
  await page.locator('.advanced summary').click();
  await page.getByPlaceholder('Paste a regex to tweak it…').fill(shown);
  await page.getByRole('button', { name: 'Load', exact: true }).click();
  await expect(result).toHaveText(shown);
  await expect(page.getByTestId('regex-import-note')).toHaveText('Options matched: 5');
});

test('saved searches keep the string and load it again', async ({ page, host }) => {
  await open(page, host);
  await page.getByRole('button', { name: 'Fire resistance' }).click();
  await page.getByRole('button', { name: 'Save', exact: true }).click();
  await page.getByPlaceholder('Name this pattern…').fill('Fire');
  await page.getByPlaceholder('Name this pattern…').press('Enter');
  await expect.poll(async () => (await host.store()).REGEX_FAVORITES_V1 ?? '').toContain('"Fire"');
  await page.getByRole('button', { name: 'Favorites' }).click();
  await expect(page.locator('.favs li')).toHaveCount(1);
  await expect(page.locator('.favs code')).toHaveText('"re res"');
  await page.getByRole('button', { name: 'Load', exact: true }).click();
  await expect(page.getByTestId('regex-result')).toHaveText('"re res"');
});

for (const locale of ['it', 'en'] as const) {
  test(`stash tab, ${locale}`, async ({ page, host }) => {
    await open(page, host, locale);
    const it = locale === 'it';
    await page
      .getByRole('button', { name: it ? 'Resistenza al fuoco' : 'Fire resistance' })
      .click();
    await page.getByRole('button', { name: it ? 'Anelli' : 'Rings' }).click();
    await page.evaluate(() => document.querySelector('.regex-view')?.scrollIntoView());
    await page.evaluate(() => document.fonts.ready);
    const overflow = await page.evaluate(
      () => document.documentElement.scrollWidth > document.documentElement.clientWidth,
    );
    expect(overflow, 'the view scrolls sideways').toBe(false);
    await page.screenshot({ path: `test-results/screenshots/stash-${locale}.png`, fullPage: true });
  });
}

test('the options wait for the data; rows filter by the names shown; group button and relic names', async ({
  page,
  host,
}) => {
  let release = () => {};
  const held = new Promise<void>((resolve) => (release = resolve));
  await page.route('**/generated/Generated.Waystone.min.json', async (route) => {
    await held;
    await route.continue();
  });
  await page.setViewportSize({ width: 457, height: 614 });
  await useLanguage(page, 'it');
  await host.install({ status: { standalone: true } });
  await page.goto('/');
  await page.locator('.view-tab[data-tab="stash"]').click();
  // Vendor rows wait for the first load like every category's options.
  await expect(page.locator('.options .loading')).toHaveText('Caricamento dei modificatori…');
  await expect(page.getByRole('button', { name: 'Resistenza al fuoco' })).toHaveCount(0);
  release();
  await expect(page.getByRole('button', { name: 'Resistenza al fuoco' })).toBeVisible();
  await expect(page.getByRole('button', { name: 'Aggiungi gruppo' })).toHaveText('＋');

  await page.getByPlaceholder('Cerca un modificatore…').fill('fuoco');
  await expect(page.getByRole('button', { name: 'Resistenza al fuoco' })).toBeVisible();
  await expect(page.getByRole('button', { name: 'Resistenza al freddo' })).toHaveCount(0);

  await page.getByRole('button', { name: 'Relic' }).click();
  await expect(page.getByText('% increased maximum Life', { exact: true })).toBeVisible();
});

test('an item modifier ticked again keeps the place of its first tick', async ({ page, host }) => {
  await open(page, host);
  await page.getByRole('button', { name: 'Items' }).click();
  await page.getByRole('button', { name: 'Iron Ring — Rings' }).click();
  const life = page.getByLabel('+# to maximum Life');
  const mana = page.getByLabel('+# to maximum Mana');
  await life.check();
  await mana.check();
  const result = page.getByTestId('regex-result');
  const first = (await result.textContent())!;
  await life.uncheck();
  await expect(result).not.toHaveText(first);
  await life.check();
  await expect(result).toHaveText(first);
});

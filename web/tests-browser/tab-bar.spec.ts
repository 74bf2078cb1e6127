// The tab bar at the window sizes and interface scales a player can have: every button lies
// inside the window, shows its whole label and takes a click at its centre.
import {
  test,
  expect,
  hostWindow,
  useLanguage,
  DEFAULT_WINDOW,
  MIN_WINDOW,
  ZOOM_LIMITS,
} from './fixtures';

const widths = [
  ['default width', DEFAULT_WINDOW.width],
  ['minimum width', MIN_WINDOW.width],
] as const;
const zooms = [DEFAULT_WINDOW.zoom, ZOOM_LIMITS.min, ZOOM_LIMITS.max];

for (const locale of ['it', 'en'] as const)
  for (const [widthName, width] of widths)
    for (const zoom of zooms)
      test.describe(`${locale}, ${widthName}, zoom ${zoom}`, () => {
        test.use(hostWindow(width, DEFAULT_WINDOW.height, zoom));

        test('every tab-bar control is inside the window and takes a click', async ({
          page,
          host,
        }) => {
          await useLanguage(page, locale);
          await host.install({ status: { standalone: true } });
          await page.goto('/');
          const controls = page.locator('.view-tabs > button');
          await expect(controls).toHaveCount(8);
          await page.evaluate(() => document.fonts.ready);
          const report = await controls.evaluateAll((buttons) =>
            buttons.map((b) => {
              const r = b.getBoundingClientRect();
              const hit = document.elementFromPoint(r.x + r.width / 2, r.y + r.height / 2);
              return {
                control: b.getAttribute('data-tab') ?? 'settings',
                inside:
                  r.left >= 0 &&
                  r.top >= 0 &&
                  r.right <= document.documentElement.clientWidth &&
                  r.bottom <= document.documentElement.clientHeight,
                clickable: hit !== null && b.contains(hit),
                wholeLabel: b.scrollWidth <= b.clientWidth,
              };
            }),
          );
          expect(report).toEqual(
            report.map((r) => ({ ...r, inside: true, clickable: true, wholeLabel: true })),
          );
          // The content keeps room below the bar.
          const content = await page.locator('.view-content').boundingBox();
          expect(content!.height).toBeGreaterThan(100);

          await page.screenshot({
            path: `test-results/screenshots/tab-bar-${locale}-${width}px-zoom-${zoom}.png`,
          });
          await page.locator('.tab-options-btn').click();
          await expect(page.locator('.settings-overlay')).toBeVisible();
        });
      });

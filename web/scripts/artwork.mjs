// Regenerates the raster artwork in static/: the stone texture of the default skin (tileable
// noise, drawn with ImageMagick) and the page icon (the brand mark rendered by Chromium).
// The results are committed, so a build needs neither tool:
//   node scripts/artwork.mjs
import { execFileSync } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { fileURLToPath } from 'node:url';

const STATIC = fileURLToPath(new URL('../static', import.meta.url));
const SIZE = 512;

/** @param {string[]} args */
function magick(args) {
  execFileSync('convert', args, { stdio: 'inherit' });
}

/**
 * Grey value noise at one scale. The blur wraps around the edges (tile virtual pixels), so
 * every octave, and therefore the texture, repeats without a seam.
 * @param {string} out
 * @param {number} seed
 * @param {number} sigma
 */
function octave(out, seed, sigma) {
  magick([
    '-size',
    `${SIZE}x${SIZE}`,
    'xc:gray50',
    '-seed',
    String(seed),
    '+noise',
    'Random',
    '-channel',
    'R',
    '-separate',
    '+channel',
    '-virtual-pixel',
    'tile',
    '-blur',
    `0x${sigma}`,
    '-auto-level',
    out,
  ]);
}

function stone() {
  const dir = mkdtempSync(join(tmpdir(), 'pietra-'));
  try {
    const o = [36, 12, 3.5, 0.8].map((sigma, i) => {
      const file = join(dir, `o${i}.png`);
      octave(file, 41 + i, sigma);
      return file;
    });
    // Thin veins where the middle octave crosses its mid-grey.
    const veins = join(dir, 'veins.png');
    magick([
      o[1],
      '-fx',
      '1-min(1,abs(u-0.5)*14)',
      '-virtual-pixel',
      'tile',
      '-blur',
      '0x0.6',
      veins,
    ]);
    magick([
      o[0],
      o[1],
      o[2],
      o[3],
      veins,
      '-poly',
      '0.44,1 0.26,1 0.2,1 0.14,1 -0.07,1',
      '-auto-level',
      '-level',
      '8%,96%',
      '+level-colors',
      '#221c18,#7d7064',
      '-quality',
      '78',
      '-define',
      'webp:method=6',
      join(STATIC, 'img', 'pietra.webp'),
    ]);
  } finally {
    rmSync(dir, { recursive: true, force: true });
  }
}

async function favicon() {
  const { chromium } = await import('playwright-core');
  const browser = await chromium.launch({ executablePath: '/usr/bin/chromium' });
  try {
    const page = await browser.newPage({ viewport: { width: 64, height: 64 } });
    const svg = readFileSync(join(STATIC, 'cw-marchio.svg'), 'utf8');
    await page.setContent(
      `<html><body style="margin:0;background:transparent">${svg}</body></html>`,
    );
    await page
      .locator('svg')
      .screenshot({ path: join(STATIC, 'favicon.png'), omitBackground: true });
  } finally {
    await browser.close();
  }
}

stone();
await favicon();

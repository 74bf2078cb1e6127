import { readFileSync } from 'node:fs';
import { describe, expect, it } from 'vitest';
import {
  hexToLab,
  hexToP3,
  labText,
  labToSrgb,
  p3Text,
  p3ToSrgb,
  parseHex,
} from '../../../scripts/colour.mjs';
import { paletteBlocks, withWideGamut } from '../../../scripts/wide-gamut.mjs';

const css = readFileSync(new URL('../../app.css', import.meta.url), 'utf8');

function near(actual: number[], expected: number[], tolerance: number) {
  actual.forEach((v, i) => expect(Math.abs(v - expected[i])).toBeLessThanOrEqual(tolerance));
}

describe('colour conversion', () => {
  // Reference values as published for CSS Color 4 conversions.
  it.each([
    ['#FF0000', [0.9175, 0.2003, 0.1386], [54.29, 80.8, 69.89]],
    ['#00ff00', [0.4584, 0.9853, 0.2983], [87.82, -79.27, 80.99]],
    ['#0000ff', [0, 0, 0.9596], [29.57, 68.3, -112.03]],
    ['#ffffff', [1, 1, 1], [100, 0, 0]],
    ['#000', [0, 0, 0], [0, 0, 0]],
    ['#808080', [0.502, 0.502, 0.502], [53.59, 0, 0]],
  ])('%s', (hex, p3, lab) => {
    near(hexToP3(hex), p3, 0.0002);
    near(hexToLab(hex), lab, 0.02);
  });

  it('writes CSS colour texts', () => {
    expect(p3Text('#FF0000')).toBe('color(display-p3 0.9175 0.2003 0.1386)');
    expect(labText('#FF0000')).toBe('lab(54.29% 80.8 69.89)');
    expect(labText('#fff')).toBe('lab(100% 0 0)');
  });

  it.each([['#abc'], ['#AABBCC'], ['#aabbccdd']])('reads %s', (hex) => {
    near(parseHex(hex), [0xaa / 255, 0xbb / 255, 0xcc / 255], 1e-12);
  });

  it.each([['abc'], ['#12'], ['#ggg'], ['#12345']])('refuses %s', (hex) => {
    expect(() => parseHex(hex)).toThrow(/not a hex colour/);
  });
});

describe('wide-gamut restatements in the sheet', () => {
  it('are up to date with the hex values (run scripts/wide-gamut.mjs)', () => {
    expect(withWideGamut(css)).toBe(css);
  });

  it('cover the state and game colours at the root and every colour of each theme', () => {
    const blocks = Object.fromEntries(
      paletteBlocks(css).map((b) => [b.selector, b.colours.map(([n]) => n)]),
    );
    expect(blocks[':root']).toEqual([
      '--c-success',
      '--c-success-deep',
      '--c-info',
      '--c-warning',
      '--c-warning-deep',
      '--c-optional',
      '--c-poe2',
      '--c-poe1',
    ]);
    expect(blocks[":root[data-theme='aldur']"]).toContain('--c-info');
    expect(blocks[":root[data-theme='mono']"]).toContain('--c-red-bright');
  });

  it('restate each colour within the rounding of its hex value', () => {
    const hex = new Map<string, string>();
    for (const b of paletteBlocks(css))
      for (const [name, value] of b.colours) hex.set(`${b.selector} ${name}`, value);

    const generated = css.slice(css.indexOf('@supports (color: color(display-p3'));
    let selector = '';
    let checked = 0;
    for (const line of generated.split('\n')) {
      const sel = /^\s+(:root\S*) \{$/.exec(line);
      if (sel) selector = sel[1];
      const p3 = /(--[a-z0-9-]+): color\(display-p3 ([\d. -]+)\);/.exec(line);
      const lab = /(--[a-z0-9-]+): lab\(([\d.-]+)% ([\d.-]+) ([\d.-]+)\);/.exec(line);
      const m = p3 ?? lab;
      if (!m) continue;
      const want = parseHex(hex.get(`${selector} ${m[1]}`)!);
      const got = p3
        ? p3ToSrgb(p3[2].split(' ').map(Number) as [number, number, number])
        : labToSrgb([Number(lab![2]), Number(lab![3]), Number(lab![4])]);
      near(got, want, 0.5 / 255);
      checked++;
    }
    expect(checked).toBe(2 * hex.size);
  });
});

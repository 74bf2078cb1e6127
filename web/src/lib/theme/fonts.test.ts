import { mkdtempSync, readFileSync, rmSync, utimesSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import fontverter from 'fontverter';
import { Blob, Face } from 'harfbuzzjs';
import { fileURLToPath } from 'node:url';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { FONT_FILES, LICENSE_FILE, sourcePath, writeFonts } from '../../../scripts/fonts.mjs';

let out: string;

beforeAll(async () => {
  out = mkdtempSync(join(tmpdir(), 'wickmere-fonts-'));
  await writeFonts(out);
});

afterAll(() => rmSync(out, { recursive: true, force: true }));

async function face(name: string): Promise<Face> {
  const sfnt = await fontverter.convert(readFileSync(join(out, name)), 'sfnt');
  return new Face(new Blob(sfnt));
}

describe('font files', () => {
  it('cuts Archivo down to the ten digits and keeps its weight axis', async () => {
    const digits = await face('archivo-cifre.woff2');
    expect(String.fromCodePoint(...digits.collectUnicodes())).toBe('0123456789');
    const wght = digits.getAxisInfos().wght;
    expect(wght.min).toBeLessThanOrEqual(200);
    expect(wght.max).toBeGreaterThanOrEqual(800);
  });

  it.each(FONT_FILES.filter((f) => f.subset).map((f) => [f.name, f.subset!]))(
    '%s holds exactly its characters',
    async (name, subset) => {
      const drawn = (await face(name)).collectUnicodes();
      expect(String.fromCodePoint(...drawn)).toBe(subset);
    },
  );

  it.each(FONT_FILES.filter((f) => !f.subset).map((f) => [f.name, f]))(
    '%s is the packaged variable face',
    async (name, font) => {
      expect(readFileSync(join(out, name))).toEqual(readFileSync(sourcePath(font)));
      expect((await face(name)).getAxisInfos().wght).toBeDefined();
    },
  );

  it('names every font and its licence in the notice', () => {
    const notice = readFileSync(join(out, LICENSE_FILE), 'utf8');
    for (const font of ['Atkinson Hyperlegible Next', 'Archivo', 'Cinzel'])
      expect(notice).toContain(font);
    expect(notice).toContain('SIL OPEN FONT LICENSE Version 1.1');
  });

  it('replaces a stale file even when it looks newer than the package', async () => {
    const dir = mkdtempSync(join(tmpdir(), 'wickmere-fonts-'));
    try {
      const stale = join(dir, 'cinzel-var.woff2');
      writeFileSync(stale, 'left over from an older package');
      utimesSync(stale, new Date('2100-01-01'), new Date('2100-01-01'));
      await writeFonts(dir);
      const cinzel = FONT_FILES.find((f) => f.name === 'cinzel-var.woff2')!;
      expect(readFileSync(stale)).toEqual(readFileSync(sourcePath(cinzel)));
    } finally {
      rmSync(dir, { recursive: true, force: true });
    }
  });
});

type FontFace = { family: string; file: string; ranges: [number, number][] };

// The @font-face rules of the global sheet, in the order they are declared.
function sheetFaces(): FontFace[] {
  const css = readFileSync(fileURLToPath(new URL('../../app.css', import.meta.url)), 'utf8');
  return [...css.matchAll(/@font-face\s*\{([^}]*)\}/g)].map(([, body]) => {
    const family = /font-family:\s*'([^']+)'/.exec(body)![1];
    const file = /url\('\/fonts\/([^']+)'\)/.exec(body)![1];
    const range = /unicode-range:([^;]+);/.exec(body)?.[1] ?? 'U+0-10FFFF';
    const ranges = range.split(',').map((r) => {
      const [a, b = a] = r.trim().slice(2).split('-');
      return [parseInt(a, 16), parseInt(b, 16)] as [number, number];
    });
    return { family, file, ranges };
  });
}

describe('font faces of the sheet', () => {
  const faces = sheetFaces();
  const family = (name: string) => faces.filter((f) => f.family === name);
  const ranges = (file: string) => faces.find((f) => f.file === file)?.ranges;

  it('gives Atkinson every character but the digits, Archivo the digits and Cinzel all', () => {
    expect(ranges('atkinson-next-var.woff2')).toEqual([
      [0x0000, 0x002f],
      [0x003a, 0x10ffff],
    ]);
    for (const f of family('CW Testo').concat(family('CW Cifre titolo')))
      if (f.file === 'archivo-cifre.woff2') expect(f.ranges).toEqual([[0x30, 0x39]]);
    expect(family('Cinzel').find((f) => f.file === 'cinzel-var.woff2')?.ranges).toEqual([
      [0, 0x10ffff],
    ]);
  });

  // Like the engine: the families of a stack in order, the faces of a family from the last
  // declared, the first face whose range covers the character and whose file has a glyph.
  async function drawnBy(stack: string[], ch: string): Promise<string | undefined> {
    const cp = ch.codePointAt(0)!;
    for (const name of stack)
      for (const f of family(name).reverse()) {
        if (!f.ranges.some(([a, b]) => cp >= a && cp <= b)) continue;
        if ((await face(f.file)).collectUnicodes().includes(cp)) return f.file;
      }
    return undefined;
  }

  const text = ['CW Testo'];
  const display = ['CW Cifre titolo', 'Cinzel', 'CW Testo'];
  it.each([
    ['→', text, 'cw-freccia.woff2'],
    ['✓', text, 'cw-segni.woff2'],
    ['✕', text, 'cw-segni.woff2'],
    ['→', display, 'cw-freccia.woff2'],
    ['✕', display, 'cw-segni.woff2'],
    ['a', text, 'atkinson-next-var.woff2'],
    ['ł', text, 'atkinson-next-var-ext.woff2'],
    ['7', text, 'archivo-cifre.woff2'],
    ['a', display, 'cinzel-var.woff2'],
    ['7', display, 'archivo-cifre.woff2'],
  ] as const)('draws %s with the stack %j from %s', async (ch, stack, file) => {
    expect(await drawnBy([...stack], ch)).toBe(file);
  });
});

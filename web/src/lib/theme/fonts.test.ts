import { mkdtempSync, readFileSync, rmSync, utimesSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import fontverter from 'fontverter';
import { Blob, Face } from 'harfbuzzjs';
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

import { existsSync, readdirSync, readFileSync, statSync } from 'node:fs';
import { dirname, join, relative, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { describe, expect, it } from 'vitest';
import { FONT_FILES, LICENSE_FILE } from '../../../scripts/fonts.mjs';
import { themeList } from './themes';

const WEB = fileURLToPath(new URL('../../../', import.meta.url));
const SRC = join(WEB, 'src');
const STATIC = join(WEB, 'static');
const BUILD = join(WEB, 'build');
const APP_CSS = join(SRC, 'app.css');
const css = readFileSync(APP_CSS, 'utf8');

function walk(dir: string, keep: (file: string) => boolean, skip: string[] = []): string[] {
  if (!existsSync(dir)) return [];
  return readdirSync(dir).flatMap((name) => {
    const path = join(dir, name);
    if (skip.includes(path)) return [];
    if (statSync(path).isDirectory()) return walk(path, keep, skip);
    return keep(path) ? [path] : [];
  });
}

const sources = walk(SRC, (f) => /\.(css|svelte)$/.test(f), [join(SRC, 'lib', 'paraglide')]);

function declared(text: string): Set<string> {
  const names = [...text.matchAll(/(?:^|[\s;{(:])(--[\w-]+)\s*:/g)].map((m) => m[1]);
  const svelteStyle = [...text.matchAll(/style:(--[\w-]+)/g)].map((m) => m[1]);
  return new Set([...names, ...svelteStyle]);
}

function used(text: string): string[] {
  return [...text.matchAll(/var\(\s*(--[\w-]+)/g)].map((m) => m[1]);
}

function urls(text: string): string[] {
  return [...text.matchAll(/url\(\s*(['"]?)([^'")]*)\1\s*\)/g)]
    .map((m) => m[2].trim())
    .filter((u) => u !== '' && !/^(data:|https?:|#)/.test(u));
}

const fontNames = new Set([...FONT_FILES.map((f) => f.name), LICENSE_FILE]);

describe('style variables', () => {
  const global = declared(css);

  it.each(sources.map((f) => [relative(WEB, f), f]))(
    '%s uses only defined variables',
    (_, file) => {
      const text = readFileSync(file, 'utf8');
      const local = declared(text);
      const missing = used(text).filter((v) => !global.has(v) && !local.has(v));
      expect(missing).toEqual([]);
    },
  );
});

describe('asset references', () => {
  it.each(sources.map((f) => [relative(WEB, f), f]))('%s points at packed files', (_, file) => {
    const missing = urls(readFileSync(file, 'utf8')).filter((u) => {
      if (!u.startsWith('/')) return !existsSync(resolve(dirname(file), u.split(/[?#]/)[0]));
      const path = u.split(/[?#]/)[0].slice(1);
      if (path.startsWith('fonts/') && fontNames.has(path.slice('fonts/'.length))) return false;
      return !existsSync(join(STATIC, path));
    });
    expect(missing).toEqual([]);
  });

  const built = walk(BUILD, (f) => f.endsWith('.css'));
  it.skipIf(built.length === 0)('the built style sheets point at files of the build', () => {
    const missing = built.flatMap((file) =>
      urls(readFileSync(file, 'utf8'))
        .map((u) => u.split(/[?#]/)[0])
        .filter((u) => !existsSync(u.startsWith('/') ? join(BUILD, u) : resolve(dirname(file), u)))
        .map((u) => `${relative(BUILD, file)}: ${u}`),
    );
    expect(missing).toEqual([]);
  });

  it.skipIf(!existsSync(BUILD))(
    'the build ships only the WOFF2 font files the web view loads',
    () => {
      expect(walk(BUILD, (f) => f.endsWith('.woff')).map((f) => relative(BUILD, f))).toEqual([]);
      for (const file of built)
        expect(readFileSync(file, 'utf8')).not.toMatch(/format\(["']?woff["']?\)/);
    },
  );

  it.skipIf(!existsSync(BUILD))('the build carries the fonts and their licence notice', () => {
    for (const name of fontNames) expect(existsSync(join(BUILD, 'fonts', name)), name).toBe(true);
  });
});

describe('theme blocks', () => {
  const block = (id: string) => {
    const m = new RegExp(`:root\\[data-theme='${id}'\\]\\s*\\{([^}]*)\\}`).exec(css);
    return m ? m[1] : '';
  };
  const onAccent: Record<string, string> = {
    abyss: 'var(--c-bg)',
    breach: 'var(--c-primary)',
    ritual: 'var(--c-primary)',
    vaal: 'var(--c-primary)',
    aldur: 'var(--c-primary)',
    mono: 'var(--c-bg)',
  };

  it.each(themeList().filter((t) => t.id !== 'default'))(
    '$id takes its gold from its accent and muted colours',
    ({ id }) => {
      const body = block(id);
      expect(body).toContain('--c-oro: var(--c-accent);');
      expect(body).toContain('--c-oro-d: var(--c-muted);');
      expect(body).toContain(`--c-on-accent: ${onAccent[id]};`);
    },
  );

  it('has no block for the default theme, which is the bare root', () => {
    expect(css).not.toContain("data-theme='default'");
  });
});

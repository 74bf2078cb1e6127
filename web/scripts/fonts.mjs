/// <reference path="./font-tools.d.ts" />
// Puts the interface's own font files under static/fonts/ from the installed font packages:
// the variable faces as they come, Archivo cut down to its ten digits, and the licence notice.
// Runs as a Vite plug-in before every build and dev server, or by hand:
//   node scripts/fonts.mjs
import { mkdir, readFile, rename, writeFile } from 'node:fs/promises';
import { createRequire } from 'node:module';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';

const require = createRequire(import.meta.url);

/**
 * @typedef {object} FontFile
 * @property {string} name file name under /fonts/
 * @property {string} pkg package holding the source face
 * @property {string} file the source face inside the package
 * @property {string} [subset] keep only these characters
 */

/** @type {FontFile[]} */
export const FONT_FILES = [
  {
    name: 'atkinson-next-var.woff2',
    pkg: '@fontsource-variable/atkinson-hyperlegible-next',
    file: 'files/atkinson-hyperlegible-next-latin-wght-normal.woff2',
  },
  {
    name: 'atkinson-next-var-ext.woff2',
    pkg: '@fontsource-variable/atkinson-hyperlegible-next',
    file: 'files/atkinson-hyperlegible-next-latin-ext-wght-normal.woff2',
  },
  {
    name: 'cinzel-var.woff2',
    pkg: '@fontsource-variable/cinzel',
    file: 'files/cinzel-latin-wght-normal.woff2',
  },
  {
    name: 'cinzel-var-ext.woff2',
    pkg: '@fontsource-variable/cinzel',
    file: 'files/cinzel-latin-ext-wght-normal.woff2',
  },
  {
    name: 'archivo-cifre.woff2',
    pkg: '@fontsource-variable/archivo',
    file: 'files/archivo-latin-wght-normal.woff2',
    subset: '0123456789',
  },
  // The interface's texts use three symbols that neither Atkinson nor Cinzel draws.
  {
    name: 'cw-freccia.woff2',
    pkg: '@fontsource/noto-sans-math',
    file: 'files/noto-sans-math-latin-400-normal.woff2',
    subset: '\u2192',
  },
  {
    name: 'cw-segni.woff2',
    pkg: '@fontsource/noto-sans-symbols-2',
    file: 'files/noto-sans-symbols-2-symbols-400-normal.woff2',
    subset: '\u2713\u2715',
  },
];

export const LICENSE_FILE = 'CW-FONTS-LICENSE.txt';

const NOTICE = `Fonts shipped with Wickmere

Atkinson Hyperlegible Next (atkinson-next-var*.woff2)
  Copyright 2020-2024 The Atkinson Hyperlegible Next Project Authors
Archivo, digits only (archivo-cifre.woff2)
  Copyright 2020 The Archivo Project Authors
Cinzel (cinzel-var*.woff2)
  Copyright 2020 The Cinzel Project Authors
Noto Sans Math, the arrow only (cw-freccia.woff2)
  Copyright 2022 Google LLC
Noto Sans Symbols 2, the check mark and the cross only (cw-segni.woff2)
  Copyright 2022 The Noto Project Authors

Each of these fonts is licensed under the SIL Open Font License, Version 1.1, whose text
follows. The files are subsets of the published fonts, cut down to the characters
the interface uses; their font data keeps the original names and notices.

`;

/** @param {FontFile} font */
export function sourcePath(font) {
  return join(dirname(require.resolve(`${font.pkg}/package.json`)), font.file);
}

/**
 * Writes atomically so that a dev server never serves half a file.
 * @param {string} path
 * @param {Uint8Array | string} data
 */
async function put(path, data) {
  const tmp = `${path}.${process.pid}.tmp`;
  await writeFile(tmp, data);
  await rename(tmp, path);
}

/**
 * @param {Uint8Array} data
 * @param {string} text
 * @returns {Promise<Uint8Array>}
 */
async function subsetTo(data, text) {
  const { default: subsetFont } = await import('subset-font');
  return subsetFont(Buffer.from(data), text, { targetFormat: 'woff2' });
}

/**
 * Writes only when the content differs, so that a running dev server sees no change.
 * @param {string} path
 * @param {Uint8Array} data
 */
async function putIfChanged(path, data) {
  const old = await readFile(path).catch(() => null);
  if (!old || !old.equals(data)) await put(path, data);
}

/**
 * Brings every font file in `outDir` up to date with its package. Installed packages carry
 * fixed file times, so the files are compared by content, not by date.
 * @param {string} outDir
 */
export async function writeFonts(outDir) {
  await mkdir(outDir, { recursive: true });
  for (const font of FONT_FILES) {
    const data = await readFile(sourcePath(font));
    const out = font.subset ? await subsetTo(data, font.subset) : data;
    await putIfChanged(join(outDir, font.name), out);
  }
  const licence = await readFile(sourcePath({ ...FONT_FILES[2], file: 'LICENSE' }), 'utf8');
  const ofl = licence.slice(licence.indexOf('-----'));
  await putIfChanged(join(outDir, LICENSE_FILE), Buffer.from(NOTICE + ofl));
}

export const FONTS_DIR = fileURLToPath(new URL('../static/fonts', import.meta.url));

/** @returns {import('vite').Plugin} */
export function fontFiles() {
  /** @type {Promise<void> | undefined} */
  let done;
  return {
    name: 'wickmere-fonts',
    async buildStart() {
      done ??= writeFonts(FONTS_DIR);
      await done;
    },
    // The style sheets no longer point at the WOFF fallbacks (woff2Only), but the font
    // packages' files were emitted before that: leave them out of the output.
    generateBundle(_options, bundle) {
      for (const name of Object.keys(bundle)) if (name.endsWith('.woff')) delete bundle[name];
    },
  };
}

/**
 * A PostCSS plug-in that keeps only the WOFF2 sources of every font face, so that the build
 * does not reference the WOFF fallbacks. The URLs may already be rewritten by then, so the
 * sources are told apart by their format.
 * @returns {import('postcss').Plugin}
 */
export function woff2Only() {
  return {
    postcssPlugin: 'wickmere-woff2-only',
    Declaration: {
      src(decl) {
        const rule = decl.parent;
        if (!rule || rule.type !== 'atrule' || /** @type {any} */ (rule).name !== 'font-face')
          return;
        const kept = decl.value
          .split(/,\s*(?=url\()/)
          .filter((s) => /format\(\s*['"]?woff2['"]?\s*\)/.test(s));
        if (kept.length > 0 && kept.length < decl.value.split(/,\s*(?=url\()/).length)
          decl.value = kept.join(', ');
      },
    },
  };
}

if (process.argv[1] === fileURLToPath(import.meta.url)) {
  await writeFonts(FONTS_DIR);
}

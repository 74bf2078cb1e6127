import { sveltekit } from '@sveltejs/kit/vite';
import { defineConfig } from 'vite';
import { paraglideVitePlugin } from '@inlang/paraglide-js';
import { paraglideOptions } from './src/lib/i18n/paraglide-options.js';
import { fontFiles, woff2Only } from './scripts/fonts.mjs';
import { asciiScripts } from './scripts/ascii-scripts.mjs';
import { waitingRing } from './scripts/waiting-ring.mjs';

export default defineConfig({
  plugins: [
    fontFiles(),
    waitingRing(),
    paraglideVitePlugin(paraglideOptions),
    sveltekit(),
    asciiScripts(),
  ],
  // The web view loads WOFF2; the font packages' WOFF fallbacks would only be packed unused.
  css: { postcss: { plugins: [woff2Only()] } },
  // Scripts in ASCII alone (see scripts/ascii-scripts.mjs).
  esbuild: { charset: 'ascii' },
  // Component tests mount Svelte's client runtime.
  resolve: process.env.VITEST ? { conditions: ['browser'] } : undefined,
  test: {
    include: ['src/**/*.test.ts'],
    environment: 'node',
    // A case's first import compiles its modules, which takes seconds on a busy machine; the
    // limits are for hung cases, not slow ones.
    testTimeout: 60_000,
    hookTimeout: 60_000,
  },
});

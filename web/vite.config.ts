import { sveltekit } from '@sveltejs/kit/vite';
import { defineConfig } from 'vite';
import { paraglideVitePlugin } from '@inlang/paraglide-js';
import { paraglideOptions } from './src/lib/i18n/paraglide-options.js';
import { fontFiles } from './scripts/fonts.mjs';

export default defineConfig({
  plugins: [fontFiles(), paraglideVitePlugin(paraglideOptions), sveltekit()],
  // Component tests mount Svelte's client runtime.
  resolve: process.env.VITEST ? { conditions: ['browser'] } : undefined,
  test: {
    include: ['src/**/*.test.ts'],
    environment: 'node',
    // A test that imports a module compiles it first, which on a busy machine alone can take
    // longer than the default five seconds.
    testTimeout: 30_000,
  },
});

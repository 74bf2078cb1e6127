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
    // Tests that import their module afresh pay for its transform; on a busy machine that alone
    // can pass the default 5 s.
    testTimeout: 30_000,
  },
});

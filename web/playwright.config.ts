import { defineConfig } from '@playwright/test';
import { execSync } from 'node:child_process';

// Debian's chromium: the tests never download a browser of their own.
const chromium = process.env.CHROMIUM_PATH || execSync('command -v chromium').toString().trim();
// The test script hands every run a free port, so parallel runs on one machine never meet.
const port = Number(process.env.WICKMERE_PREVIEW_PORT || 4173);
const origin = `http://127.0.0.1:${port}`;

export default defineConfig({
  testDir: 'tests-browser',
  fullyParallel: true,
  // Limits for hung tests, not slow machines: CI runs beside other heavy work.
  timeout: 120_000,
  expect: { timeout: 20_000 },
  reporter: [['list']],
  use: {
    baseURL: origin,
    launchOptions: {
      executablePath: chromium,
      args: [
        '--disable-gpu',
        '--disable-background-networking',
        '--disable-component-update',
        '--disable-sync',
        '--no-first-run',
      ],
    },
  },
  webServer: {
    command: `npx vite preview --host 127.0.0.1 --port ${port} --strictPort`,
    url: origin,
    reuseExistingServer: !process.env.CI && !process.env.WICKMERE_PREVIEW_PORT,
  },
});

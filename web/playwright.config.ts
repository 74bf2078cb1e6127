import { defineConfig } from '@playwright/test';
import { execSync } from 'node:child_process';

// Debian's chromium: the tests never download a browser of their own.
const chromium = process.env.CHROMIUM_PATH || execSync('command -v chromium').toString().trim();

export default defineConfig({
  testDir: 'tests-browser',
  fullyParallel: true,
  reporter: [['list']],
  use: {
    baseURL: 'http://127.0.0.1:4173',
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
    command: 'npx vite preview --host 127.0.0.1 --port 4173 --strictPort',
    url: 'http://127.0.0.1:4173',
    reuseExistingServer: !process.env.CI,
  },
});

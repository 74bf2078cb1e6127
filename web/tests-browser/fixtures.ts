import { test as base, expect, type Page } from '@playwright/test';
import {
  mockHostScript,
  type MockCall,
  type MockHost,
  type MockSetup,
  type MockState,
} from './mock-host';

export class Host {
  constructor(private readonly page: Page) {}

  /** Installs the mock host; call before the page is opened. */
  async install(setup: MockSetup = {}): Promise<void> {
    await this.page.addInitScript(mockHostScript, setup);
  }

  calls(cmd?: string): Promise<MockCall[]> {
    return this.page.evaluate(
      (cmd) =>
        (window as unknown as { __mock: MockHost }).__mock.calls.filter(
          (c) => cmd === undefined || c.cmd === cmd,
        ),
      cmd,
    );
  }

  async cmds(): Promise<string[]> {
    return (await this.calls()).map((c) => c.cmd);
  }

  update(change: (state: MockState, arg: unknown) => void, arg?: unknown): Promise<void> {
    return this.page.evaluate(
      ([source, arg]) => {
        const fn = new Function(`return (${source})`)() as (s: MockState, a: unknown) => void;
        fn((window as unknown as { __mock: MockHost }).__mock.state, arg);
      },
      [change.toString(), arg] as const,
    );
  }

  /**
   * Answers `cmd` with a handler of the test's own, from before the page starts. The handler
   * runs in the page: it sees only its arguments and the mock (`mock.state.extra` holds its
   * state).
   */
  async handle(
    cmd: string,
    handler: (args: Record<string, unknown>, mock: MockHost, cmd: string) => unknown,
  ): Promise<void> {
    await this.page.addInitScript(
      ([cmd, source]) => {
        const handler = new Function(`return (${source})`)();
        const mock = (window as unknown as { __mock?: MockHost }).__mock;
        if (mock) mock.handlers[cmd] = handler;
        else {
          const w = window as unknown as { __mockHandlers?: Record<string, unknown> };
          (w.__mockHandlers ??= {})[cmd] = handler;
        }
      },
      [cmd, handler.toString()] as const,
    );
  }

  /** Runs a function in the page with the mock; answers what it returns. */
  run<T>(fn: (mock: MockHost, arg: unknown) => T, arg?: unknown): Promise<Awaited<T>> {
    return this.page.evaluate(
      ([source, arg]) => {
        const f = new Function(`return (${source})`)() as (m: MockHost, a: unknown) => T;
        return f((window as unknown as { __mock: MockHost }).__mock, arg);
      },
      [fn.toString(), arg] as const,
    ) as Promise<Awaited<T>>;
  }

  deliver(event: string, payload: unknown = null, target = 'main'): Promise<void> {
    return this.page.evaluate(
      ([event, payload, target]) =>
        (window as unknown as { __mock: MockHost }).__mock.deliver(event, payload, target),
      [event, payload, target] as const,
    );
  }

  store(): Promise<Record<string, string>> {
    return this.page.evaluate(() => ({
      ...(window as unknown as { __mock: MockHost }).__mock.state.store,
    }));
  }
}

/** Uncaught page errors a test provokes on purpose. */
export class ExpectedErrors {
  readonly patterns: RegExp[] = [];
  allow(pattern: RegExp): void {
    this.patterns.push(pattern);
  }
}

export const test = base.extend<{ host: Host; expectedErrors: ExpectedErrors }>({
  expectedErrors: async ({}, use) => {
    await use(new ExpectedErrors());
  },
  page: async ({ page, expectedErrors }, use) => {
    const errors: string[] = [];
    page.on('pageerror', (error) => {
      if (!expectedErrors.patterns.some((p) => p.test(error.message))) errors.push(error.message);
    });
    await use(page);
    expect(errors, 'uncaught page errors').toEqual([]);
  },
  host: async ({ page }, use) => {
    await use(new Host(page));
  },
});

export const T0 = 1_700_000_000_000;

/** Playwright's clock, stopped: time moves only when a test runs it forward. */
export async function pauseClock(page: Page): Promise<void> {
  await page.clock.install({ time: T0 });
  // The installed clock runs in real time until paused, so pause well ahead of it: on a loaded
  // machine more than a millisecond passes between the two calls. No page runs yet.
  await page.clock.pauseAt(T0 + 60_000);
}

/** Starts the page in the given interface language, as a stored choice. */
export async function useLanguage(page: Page, locale: 'it' | 'en'): Promise<void> {
  await page.addInitScript((locale) => localStorage.setItem('PARAGLIDE_LOCALE', locale), locale);
}

/**
 * The host zooms its web view by the interface scale, so a window of `width` × `height` pixels
 * shows a page of width / zoom CSS pixels drawn at `zoom` device pixels per CSS pixel. These
 * are the browser options that show the page as the program's window does.
 */
export function hostWindow(width: number, height: number, zoom: number) {
  return {
    viewport: { width: Math.floor(width / zoom), height: Math.floor(height / zoom) },
    deviceScaleFactor: zoom,
  };
}

/** The main window's default size and the interface's default scale. */
export const DEFAULT_WINDOW = { width: 640, height: 860, zoom: 1.4 };
/** The main window's smallest size, and the scale settings' limits. */
export const MIN_WINDOW = { width: 328, height: 420 };
export const ZOOM_LIMITS = { min: 0.85, max: 2 };

export { expect };

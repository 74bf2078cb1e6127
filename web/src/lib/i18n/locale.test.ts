import { afterEach, describe, expect, it, vi } from 'vitest';

const COOKIE = 'PARAGLIDE_LOCALE';
const cookieFor = (code: string) => `${COOKIE}=${code}; path=/; max-age=34560000`;

interface BrowserOptions {
  cookie?: string;
  stored?: string;
  /** The web view keeps cookies of our scheme only for the running page load. */
  cookiesSurviveRestart?: boolean;
  cookiesThrow?: boolean;
  storageThrows?: boolean;
}

/** A page environment with a cookie jar, local storage and a reloadable location. */
class FakeBrowser {
  cookie: string;
  readonly cookieWrites: string[] = [];
  readonly storage = new Map<string, string>();
  readonly reload = vi.fn();
  readonly window = Object.assign(new EventTarget(), {
    location: { href: 'wickmere://localhost/', reload: this.reload },
  });

  constructor(private readonly options: BrowserOptions = {}) {
    this.cookie = options.cookie ?? '';
    if (options.stored !== undefined) this.storage.set(COOKIE, options.stored);
  }

  install() {
    const self = this;
    vi.stubGlobal('window', this.window);
    vi.stubGlobal('document', {
      get cookie() {
        if (self.options.cookiesThrow) throw new Error('cookies unavailable');
        return self.cookie;
      },
      set cookie(value: string) {
        if (self.options.cookiesThrow) throw new Error('cookies unavailable');
        self.cookieWrites.push(value);
        const pair = value.split(';')[0];
        const name = pair.split('=')[0];
        const kept = self.cookie
          .split(/;\s*/)
          .filter((entry) => entry && entry.split('=')[0] !== name);
        self.cookie = [pair, ...kept].join('; ');
      },
    });
    vi.stubGlobal('localStorage', {
      getItem(key: string) {
        if (self.options.storageThrows) throw new Error('storage denied');
        return self.storage.get(key) ?? null;
      },
      setItem(key: string, value: string) {
        if (self.options.storageThrows) throw new Error('storage denied');
        self.storage.set(key, value);
      },
    });
  }

  /** A fresh page load: new modules, and the cookie jar as the web view keeps it. */
  async load() {
    this.install();
    vi.resetModules();
    return import('./index');
  }

  async restart() {
    if (!this.options.cookiesSurviveRestart) this.cookie = '';
    return this.load();
  }
}

afterEach(() => {
  vi.unstubAllGlobals();
  vi.resetModules();
});

describe('language resolution', () => {
  it.each([
    { name: 'cookie in capitals', cookie: `${COOKIE}=EN`, expected: 'en' },
    { name: 'cookie of a language outside the list', cookie: `${COOKIE}=fr`, expected: 'it' },
    { name: 'no cookie, nothing stored', cookie: '', expected: 'it' },
    { name: 'stored choice without a cookie', cookie: '', stored: 'en', expected: 'en' },
    { name: 'stored choice in capitals', cookie: '', stored: 'EN', expected: 'en' },
    { name: 'stored value outside the list', cookie: '', stored: 'de', expected: 'it' },
    {
      name: 'cookie wins over the stored choice',
      cookie: `${COOKIE}=it`,
      stored: 'en',
      expected: 'it',
    },
    {
      name: 'unknown cookie falls through to the stored choice',
      cookie: `${COOKIE}=fr`,
      stored: 'en',
      expected: 'en',
    },
    {
      name: 'first of two entries',
      cookie: `theme=mono; ${COOKIE}=en; ${COOKIE}=it`,
      expected: 'en',
    },
    { name: 'a longer cookie name is not ours', cookie: `X${COOKIE}=en`, expected: 'it' },
  ])('$name → $expected, written back to cookie and storage', async (row) => {
    const browser = new FakeBrowser({ cookie: row.cookie, stored: row.stored });
    const i18n = await browser.load();

    expect(i18n.getLocale()).toBe(row.expected);
    expect(browser.cookieWrites.at(-1)).toBe(cookieFor(row.expected));
    expect(browser.cookie).toContain(`${COOKIE}=${row.expected}`);
    expect(browser.storage.get(COOKIE)).toBe(row.expected);
  });

  it('keeps the resolved language for the page when cookies and storage fail', async () => {
    const browser = new FakeBrowser({ cookiesThrow: true, storageThrows: true });
    const i18n = await browser.load();
    expect(i18n.getLocale()).toBe('it');

    i18n.setLocale('en', { reload: false });
    expect(i18n.getLocale()).toBe('en');

    const next = await browser.restart();
    expect(next.getLocale()).toBe('it');
  });

  it('remembers the choice across restarts when the web view drops the cookie', async () => {
    const browser = new FakeBrowser({ cookiesSurviveRestart: false });
    const i18n = await browser.load();
    i18n.switchLanguage('en');

    const next = await browser.restart();
    expect(browser.cookie).toBe('');
    expect(next.getLocale()).toBe('en');
  });
});

describe('setLocale', () => {
  it('writes the cookie string, the page variable and the stored choice', async () => {
    const browser = new FakeBrowser();
    const i18n = await browser.load();
    i18n.setLocale('en', { reload: false });

    expect(browser.cookieWrites.at(-1)).toBe('PARAGLIDE_LOCALE=en; path=/; max-age=34560000');
    expect(browser.storage.get(COOKIE)).toBe('en');
    expect(i18n.getLocale()).toBe('en');
  });

  it.each([
    { from: 'it', to: 'en', reload: undefined, reloads: true },
    { from: 'it', to: 'it', reload: undefined, reloads: false },
    { from: 'it', to: 'en', reload: false, reloads: false },
  ] as const)('$from → $to with reload $reload reloads: $reloads', async (row) => {
    const browser = new FakeBrowser({ cookie: `${COOKIE}=${row.from}` });
    const i18n = await browser.load();
    i18n.getLocale();
    i18n.setLocale(row.to, row.reload === undefined ? undefined : { reload: row.reload });
    expect(browser.reload).toHaveBeenCalledTimes(row.reloads ? 1 : 0);
  });
});

describe('switchLanguage', () => {
  it('stores the choice without reloading and announces the change once', async () => {
    const browser = new FakeBrowser();
    const i18n = await browser.load();
    const seen: unknown[] = [];
    browser.window.addEventListener(i18n.LANGUAGE_CHANGED_EVENT, (event) =>
      seen.push((event as CustomEvent).detail),
    );

    expect(i18n.switchLanguage('en')).toBe('en');
    expect(i18n.switchLanguage('en')).toBe('en');

    expect(browser.reload).not.toHaveBeenCalled();
    expect(seen).toEqual([{ locale: 'en', previous: 'it' }]);
    expect(browser.cookieWrites.at(-1)).toBe(cookieFor('en'));
  });

  it('ignores a code outside the list', async () => {
    const browser = new FakeBrowser({ cookie: `${COOKIE}=en` });
    const i18n = await browser.load();
    expect(i18n.switchLanguage('fr')).toBe('en');
    expect(i18n.getLocale()).toBe('en');
  });
});

describe('language list and paths', () => {
  it('offers Italian then English, named by the platform or by code', async () => {
    const i18n = await new FakeBrowser().load();
    const options = i18n.languageOptions('it');
    expect(options.map((o) => o.value)).toEqual(['it', 'en']);
    for (const option of options) expect(option.label).not.toBe('');
    expect(i18n.languageOptions('not a locale!').map((o) => o.label)).toEqual(['it', 'en']);
  });

  it.each([
    ['/en/widget', '/widget'],
    ['/IT/widget', '/widget'],
    ['/en', '/'],
    ['/en/', '/'],
    ['/widget', '/widget'],
    ['/', '/'],
    ['/english', '/english'],
    ['/fr/widget', '/fr/widget'],
  ])('%s is routed as %s', async (path, routed) => {
    const i18n = await new FakeBrowser().load();
    expect(i18n.stripLocaleSegment(path)).toBe(routed);
  });
});

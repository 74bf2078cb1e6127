import { afterEach, beforeAll, beforeEach, describe, expect, it, vi } from 'vitest';

type Call = { cmd: string; args: Record<string, unknown> };
let calls: Call[];
let store: Map<string, string>;

// The first import compiles the store and its messages, which a loaded machine takes a while
// to do; later imports reuse the compiled modules.
beforeAll(async () => {
  await import('./builder.svelte');
}, 120_000);

beforeEach(() => {
  calls = [];
  store = new Map();
  const local = new Map<string, string>();
  vi.stubGlobal('localStorage', {
    getItem: (k: string) => local.get(k) ?? null,
    setItem: (k: string, v: string) => void local.set(k, v),
  });
  vi.stubGlobal('window', {
    location: { pathname: '/', search: '' },
    dispatchEvent: () => true,
    webkit: {
      messageHandlers: {
        ipc: {
          async postMessage(body: string) {
            const call = JSON.parse(body) as Call;
            calls.push(call);
            if (call.cmd === 'store_get')
              return JSON.stringify({ ok: store.get(call.args.key as string) ?? null });
            if (call.cmd === 'store_set')
              store.set(call.args.key as string, call.args.value as string);
            return JSON.stringify({ ok: null });
          },
        },
      },
    },
  });
});

afterEach(() => {
  vi.unstubAllGlobals();
  vi.resetModules();
});

async function fresh(language: 'en' | 'it' = 'en') {
  const runtime = await import('$lib/paraglide/runtime.js');
  runtime.setLocale(language, { reload: false });
  const mod = await import('./builder.svelte');
  const { VENDOR_ROWS } = await import('./tables');
  const noFiles = {
    waystones: () => Promise.reject(new Error('x')),
    tablets: () => Promise.reject(new Error('x')),
  };
  const b = new mod.RegexBuilder(noFiles as never);
  const row = (i: number) => ({
    id: i,
    name: VENDOR_ROWS[i].label,
    regex: VENDOR_ROWS[i].en,
    ranges: [],
    value: null,
    isSelected: true,
  });
  return { mod, b, row, runtime };
}

describe('groups', () => {
  it('moves a condition into the active group and removes it on a second tick', async () => {
    const { b, row } = await fresh();
    b.toggleCondition(row(5), 'vendor');
    b.addGroup('vendor');
    b.addGroup('vendor');
    b.toggleCondition(row(6), 'vendor');
    b.setActiveGroup(1, 'vendor');
    // Row 6 sits in group 3; ticking it with group 2 active moves it there.
    b.toggleCondition(row(6), 'vendor');
    expect(b.settings.vendor.groups.map((g) => g.conditions.map((c) => c.id))).toEqual([
      [5],
      [6],
      [],
    ]);
    b.toggleCondition(row(6), 'vendor');
    expect(b.settings.vendor.groups[1].conditions).toEqual([]);
  });

  it('keeps one empty group when the only one goes, and moves off a removed last group', async () => {
    const { b, row } = await fresh();
    b.toggleCondition(row(5), 'vendor');
    b.removeGroup(0, 'vendor');
    expect(b.settings.vendor.groups).toEqual([{ id: 0, conditions: [] }]);
    b.addGroup('vendor');
    b.addGroup('vendor');
    expect(b.activeIndex('vendor')).toBe(2);
    b.removeGroup(2, 'vendor');
    expect(b.activeIndex('vendor')).toBe(1);
    expect(b.settings.vendor.groups.map((g) => g.id)).toEqual([0, 1]);
    b.addGroup('vendor');
    expect(b.settings.vendor.groups.map((g) => g.id)).toEqual([0, 1, 2]);
  });
});

describe('the length bar', () => {
  it.each([
    [199, '199/250', 'ok'],
    [200, '200/250', 'warn'],
    [249, '249/250', 'warn'],
    [250, '250/250 (+0)', 'over'],
    [251, '251/250 (+1)', 'over'],
  ])('%i characters: %s, %s', async (n, label, state) => {
    const { mod } = await fresh();
    const info = mod.lengthInfo('x'.repeat(n));
    expect(info.label).toBe(label);
    expect(info.state).toBe(state);
    expect(info.width).toBe(Math.min((n / 250) * 100, 100));
  });
});

describe('saved searches', () => {
  it('saves untitled in the language of the moment, with the English form and the settings', async () => {
    const { b, row } = await fresh('it');
    b.setLanguage('both');
    b.toggleCondition(row(5), 'vendor');
    await b.save('   ');
    const saved = JSON.parse(store.get('REGEX_FAVORITES_V1')!);
    expect(saved).toHaveLength(1);
    expect(saved[0]).toMatchObject({
      name: 'Senza nome',
      category: 'vendor',
      regex: '"re res|za al fuoco"',
      regexEn: '"re res"',
    });
    expect(saved[0].settings.groups[0].conditions[0].id).toBe(5);
  });

  it('regenerates a loaded search in the current language, and deletes by id', async () => {
    const { b, row } = await fresh();
    b.toggleCondition(row(5), 'vendor');
    await b.save('fire');
    b.reset();
    b.setLanguage('it');
    await b.loadSaved(b.favorites[0]);
    expect(b.result).toBe('"za al fuoco"');
    await b.remove(b.favorites[0].id);
    expect(JSON.parse(store.get('REGEX_FAVORITES_V1')!)).toEqual([]);
  });

  it('imports the English form of a search saved without settings', async () => {
    const { b } = await fresh();
    b.setLanguage('en');
    await b.loadSaved({
      id: 1,
      name: 'old',
      category: 'vendor',
      regex: '"za al fuoco"',
      regexEn: '"re res|ld res"',
    });
    expect(b.result).toBe('"re res|ld res"');
    expect(b.importNote).toBe('Options matched: 2');
  });

  it('starts empty from an unreadable list', async () => {
    store.set('REGEX_FAVORITES_V1', '{not json');
    const { b } = await fresh();
    await b.load();
    expect(b.favorites).toEqual([]);
    expect(b.loaded).toBe(true);
  });
});

describe('the copy hot key', () => {
  it('sends the current string, and nothing for an empty one', async () => {
    const { b, row } = await fresh();
    const effects = await import('$lib/hotkeys/effects');
    effects.setRegexSource(() => b.result);
    const page = {} as Parameters<typeof effects.runHotkeyEffect>[1];
    effects.runHotkeyEffect('copyRegex', page);
    await Promise.resolve();
    expect(calls.filter((c) => c.cmd === 'copy_text')).toEqual([]);
    b.setLanguage('en');
    b.toggleCondition(row(21), 'vendor');
    effects.runHotkeyEffect('copyRegex', page);
    await vi.waitFor(() => expect(calls.some((c) => c.cmd === 'copy_text')).toBe(true));
    expect(calls.filter((c) => c.cmd === 'copy_text')).toEqual([
      { cmd: 'copy_text', args: { text: '"to spi"' } },
    ]);
  });
});

describe('import notes', () => {
  it.each([
    ['"zzz"', 'No options matched — kept as custom text'],
    ['"re res" !"zzz"', 'Options matched: 1 · rest kept as custom text'],
    ['"re res"', 'Options matched: 1'],
  ])('%s', async (text, note) => {
    const { b } = await fresh();
    b.importText(text);
    expect(b.importNote).toBe(note);
  });
});

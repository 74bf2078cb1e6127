import { afterEach, describe, expect, it } from 'vitest';
import { m } from '$lib/paraglide/messages.js';
import { setLocale } from '$lib/paraglide/runtime.js';
import italianFile from '../../../messages/it.json';
import englishFile from '../../../messages/en.json';
import indexText from './catalogue-ids.txt?raw';
import { countText } from './index';
import { BUILD_PASTE_HOST, MAKER_SITE_HOST } from './hosts';

const texts = ({ $schema: _schema, ...rest }: Record<string, string>) => rest;
const it_ = texts(italianFile);
const en = texts(englishFile);
const index = indexText.split('\n').filter(Boolean);
const placeholders = (text: string) => [...text.matchAll(/\{(\w+)\}/g)].map((x) => x[1]).sort();

// Texts that use a placeholder the other language does not need.
const ONE_SIDED: Record<string, string[]> = { cwbuild_tree_got: ['art'] };

type Message = (inputs?: Record<string, string>, options?: { locale?: 'it' | 'en' }) => string;
const message = (id: string) => (m as unknown as Record<string, Message>)[id];

afterEach(() => setLocale('it', { reload: false }));

describe('catalogue', () => {
  it('holds each index id once, in the form lower-case words joined by "_"', () => {
    expect(new Set(index).size).toBe(index.length);
    for (const id of index) expect(id).toMatch(/^[a-z][a-z0-9]*(_[a-z0-9]+)+$/);
  });

  it('has no id outside the index in either language', () => {
    const known = new Set(index);
    expect(Object.keys(it_).filter((id) => !known.has(id))).toEqual([]);
    expect(Object.keys(en).filter((id) => !known.has(id))).toEqual([]);
  });

  it('gives every index id both texts with the same placeholders', () => {
    const problems: string[] = [];
    for (const id of index) {
      if (!it_[id]?.trim() || !en[id]?.trim()) {
        problems.push(`${id}: missing text`);
        continue;
      }
      const oneSided = ONE_SIDED[id] ?? [];
      const shared = (text: string) => placeholders(text).filter((n) => !oneSided.includes(n));
      if (shared(it_[id]).join() !== shared(en[id]).join())
        problems.push(`${id}: {${shared(it_[id])}} against {${shared(en[id])}}`);
      for (const name of [...placeholders(it_[id]), ...placeholders(en[id])])
        if (!/^[a-z][a-zA-Z0-9]*$/.test(name)) problems.push(`${id}: placeholder {${name}}`);
    }
    expect(problems).toEqual([]);
  });

  it('compiles every id to a function that gives both texts', () => {
    const problems: string[] = [];
    for (const id of index) {
      const fn = message(id);
      if (typeof fn !== 'function') {
        problems.push(`${id}: no message function`);
        continue;
      }
      const names = [...placeholders(it_[id] ?? ''), ...placeholders(en[id] ?? '')];
      const inputs = Object.fromEntries(names.map((n) => [n, `{${n}}`]));
      if (fn(inputs, { locale: 'it' }) !== it_[id]) problems.push(`${id}: Italian differs`);
      if (fn(inputs, { locale: 'en' }) !== en[id]) problems.push(`${id}: English differs`);
    }
    expect(problems).toEqual([]);
  });

  it('every count form has its general form', () => {
    const ones = index.filter((id) => id.endsWith('_one'));
    expect(ones.length).toBeGreaterThan(0);
    for (const id of ones) expect(index).toContain(id.slice(0, -'_one'.length));
  });
});

describe('source', () => {
  // Every module of the front end except the generated message code and the tests.
  const sources = import.meta.glob<string>(
    ['/src/**/*.{ts,js,svelte}', '!/src/lib/paraglide/**', '!/src/**/*.test.ts'],
    { query: '?raw', import: 'default', eager: true },
  );

  it('asks only for ids of the index', () => {
    expect(Object.keys(sources)).toContain('/src/lib/i18n/index.ts');
    const known = new Set(index);
    const unknown: string[] = [];
    for (const [file, text] of Object.entries(sources)) {
      for (const [, id] of text.matchAll(/\bm\.([a-z0-9_]+)\b/g))
        if (!known.has(id)) unknown.push(`${file}: ${id}`);
    }
    expect(unknown).toEqual([]);
  });
});

describe('texts', () => {
  it.each([
    ['app_title', {}, 'Wickmere', 'Wickmere'],
    ['window_minimize', {}, 'Riduci a icona', 'Minimize'],
    ['window_restore', {}, 'Ripristina', 'Restore'],
    ['window_close', {}, 'Chiudi', 'Close'],
    ['nav_stash', {}, 'Regex', 'Regex'],
    ['nav_price', {}, 'Prezzi', 'Prices'],
    ['settings_tab_import_builds', {}, 'Importazione build', 'Import PoE Builds'],
    ['label_language', {}, 'Lingua', 'Language'],
    [
      'waiting_title',
      { game: 'Path of Exile 2' },
      'In attesa di Path of Exile 2',
      'Waiting for Path of Exile 2',
    ],
    [
      'waiting_sub',
      {},
      'Avvia il gioco e l’overlay si aggancia da solo.',
      'Launch the game and the overlay will attach automatically.',
    ],
    ['hotkey_press_keys', {}, 'Premi una combinazione di tasti…', 'Press a key combo…'],
    ['aria_hotkey_for', {}, 'Scorciatoia per', 'Hotkey for'],
    [
      'update_available',
      { version: '1.0.13' },
      'Aggiornamento v1.0.13 disponibile',
      'Update v1.0.13 available',
    ],
    ['update_up_to_date', {}, 'Hai l’ultima versione.', "You're on the latest version."],
    [
      'log_watching',
      {},
      'Lettura del log attiva · le ricompense si segnano da sole',
      'Watching · auto-completing rewards from log',
    ],
    [
      'settings_triggers_help',
      {},
      'Questi tasti funzionano anche nel gioco.',
      'Game keybinds that auto-hide the overlay while you play. The overlay never blocks these keys — the game still receives them.',
    ],
    [
      'settings_import_help',
      {},
      'In Path of Building: Import/Export Build → Generate → Copy.',
      `Path of Building: Import/Export Build → Generate → Copy (or paste a ${BUILD_PASTE_HOST} link). Official build files: paste the contents of a .build JSON file.`,
    ],
    [
      'build_import_pobb',
      {},
      `Non riesco a leggere la build da ${BUILD_PASTE_HOST}: incolla il codice di Path of Building.`,
      `Couldn’t get the build from ${BUILD_PASTE_HOST}: paste the Path of Building code.`,
    ],
    ['about_site', { site: 'example.org' }, 'Apri example.org', 'Open example.org'],
    ['settings_log_file_label', { gameName: 'PoE2' }, 'File di log di PoE2', 'PoE2 Log File'],
    ['onboarding_step_label', { step: '1' }, 'Passo 1 di 2', 'Step 1 of 2'],
    [
      'cwbuild_tree_got',
      { got: '12', art: 'degli', total: '80' },
      'Hai preso 12 degli 80 punti della build.',
      'You have 12 of the build’s 80 points.',
    ],
    [
      'tree_points_missing',
      { count: '3', version: '0.2' },
      '3 punti non ci sono nell’albero della 0.2',
      '3 points are not in the 0.2 tree',
    ],
    [
      'regex_item_mods_of',
      { item: 'Anello', base: 'Ruby Ring' },
      'Modificatori di Anello (Ruby Ring)',
      'Mods — Anello (Ruby Ring)',
    ],
    ['discord_map_tier', { tier: '15' }, 'Mappa T15', 'Map T15'],
    [
      'timer_campaign_idle',
      {},
      'Premi Avvia (o la tua scorciatoia) all’inizio della Campagna.',
      'Press Start (or your hotkey) at the campaign beginning.',
    ],
  ] as const)('%s', (id, inputs, italian, english) => {
    expect(message(id)({ ...inputs }, { locale: 'it' })).toBe(italian);
    expect(message(id)({ ...inputs }, { locale: 'en' })).toBe(english);
  });

  it('keeps typographic characters', () => {
    expect(it_.settings_capture_hidden_help).toContain('«Cattura schermo»');
    expect(en.settings_discord_presence_help).toContain('“Wickmere”');
    expect(en.settings_theme_help).toContain('overlay — layout');
  });

  it('follows the interface language in force', () => {
    expect(m.window_close()).toBe('Chiudi');
    setLocale('en', { reload: false });
    expect(m.window_close()).toBe('Close');
  });
});

describe('count forms', () => {
  it.each([
    { count: 0, locale: 'it', text: '0 ricompense segnate.' },
    { count: 1, locale: 'it', text: '1 ricompensa segnata.' },
    { count: 2, locale: 'it', text: '2 ricompense segnate.' },
    { count: 1, locale: 'en', text: 'The log shows 1 reward for this character: it is marked.' },
    {
      count: 2,
      locale: 'en',
      text: 'The log shows 2 rewards for this character: they are marked.',
    },
  ] as const)('$count rewards in $locale', ({ count, locale, text }) => {
    setLocale(locale, { reload: false });
    expect(countText(count, m.rewards_recalc_done_one, m.rewards_recalc_done)).toBe(text);
  });

  it.each([
    { count: 1, text: 'punto Titan' },
    { count: 7, text: 'punti Titan' },
  ])('$count ascendancy points keep the other inputs', ({ count, text }) => {
    expect(
      countText(count, m.tree_points_asc_one, m.tree_points_asc, { ascendancy: 'Titan' }),
    ).toBe(text);
  });
});

import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { buildActivity, type PresenceSession } from './activity';
import { setLocale } from '$lib/paraglide/runtime.js';

type Call = { cmd: string; args: Record<string, unknown> };

function session(areaId: string, level = 10, startMs = 1_700_000_123_456): PresenceSession {
  return { startMs, current: { areaId, level } };
}

describe('the activity', () => {
  beforeEach(() => setLocale('en', { reload: false }));

  it.each([
    ['MapBluff', 70, 'Endgame', 'Map T6'],
    ['MapBluff', 65, 'Endgame', 'Map T1'],
    ['MapBluff', 64, 'Endgame', undefined],
    ['G_Endgame_Town', 70, 'Endgame', undefined],
    ['G3_2_1', 40, 'Campaign · Act 3', undefined],
    ['G1_town', 2, 'Campaign · Act 1', undefined],
    ['G7_1', 60, 'In game', undefined],
    ['P2_Town', 50, 'Campaign · Interludes', undefined],
    ['P4_1', 50, 'In game', undefined],
    ['HideoutFelled', 68, 'In the hideout', undefined],
    ['myhideOUTx', 1, 'In the hideout', undefined],
    ['Something', 1, 'In game', undefined],
  ])('%s at level %i: %s', (areaId, level, details, state) => {
    const activity = buildActivity(session(areaId, level))!;
    expect(activity.details).toBe(details);
    expect(activity.state).toBe(state);
    expect('state' in activity).toBe(state !== undefined);
  });

  it('carries the start in whole seconds, the image and the two buttons', () => {
    const activity = buildActivity(session('G1_1'))!;
    expect(activity.timestamps).toEqual({ start: 1_700_000_123 });
    expect(activity.assets).toEqual({ large_image: 'logo-discord-512', large_text: 'Cinderwell' });
    expect(activity.buttons.map((b) => b.label)).toEqual(['Cinderwell', 'CW Discord']);
    expect(activity.buttons.every((b) => b.url.startsWith('https://'))).toBe(true);
  });

  it('speaks the interface language', () => {
    setLocale('it', { reload: false });
    expect(buildActivity(session('G2_1'))!.details).toBe('Campagna · Atto 2');
    expect(buildActivity(session('MapX', 80))!.state).toBe('Mappa T16');
  });

  it('is null without a session or a current area', () => {
    expect(buildActivity(null)).toBeNull();
    expect(buildActivity(undefined)).toBeNull();
    expect(buildActivity({ startMs: 1, current: null })).toBeNull();
  });
});

describe('the presence store', () => {
  let calls: Call[];
  let fail: boolean;
  let storage: Map<string, string>;

  beforeEach(() => {
    setLocale('en', { reload: false });
    calls = [];
    fail = false;
    storage = new Map();
    vi.stubGlobal('localStorage', {
      getItem: (k: string) => storage.get(k) ?? null,
      setItem: (k: string, v: string) => void storage.set(k, v),
    });
    vi.stubGlobal('window', {
      location: { pathname: '/', search: '' },
      webkit: {
        messageHandlers: {
          ipc: {
            async postMessage(body: string) {
              calls.push(JSON.parse(body) as Call);
              return JSON.stringify(fail ? { error: 'No such file or directory' } : { ok: null });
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

  // A fresh module graph per test: the language is set on the runtime the store will use.
  async function load() {
    const runtime = await import('$lib/paraglide/runtime.js');
    runtime.setLocale('en', { reload: false });
    return import('./presence.svelte');
  }

  const sent = () =>
    calls.map((c) => (c.args.activity as { details?: string } | null)?.details ?? null);

  it.each([
    ['true', true],
    ['false', false],
    ['TRUE', false],
    [null, false],
  ])('loads %s as %s', async (stored, enabled) => {
    if (stored !== null) storage.set('CW_DISCORD_PRESENCE_V1', stored);
    const { presenceStore } = await load();
    presenceStore.load();
    expect(presenceStore.enabled).toBe(enabled);
    expect(presenceStore.available).toBe(true);
  });

  it('sends an activity once while it stays the same, and again for a new session', async () => {
    const { presenceStore, setPresenceEnabled } = await load();
    await setPresenceEnabled(true, session('G1_1'));
    await presenceStore.update(session('G1_1'));
    await presenceStore.update(session('G1_1'));
    await presenceStore.update(session('G1_1', 10, 1_800_000_000_000));
    expect(sent()).toEqual(['Campaign · Act 1', 'Campaign · Act 1']);
    expect(calls[0]).toMatchObject({
      cmd: 'discord_presence_set',
      args: { clientId: expect.stringMatching(/^\d{19}$/) },
    });
    expect(storage.get('CW_DISCORD_PRESENCE_V1')).toBe('true');
  });

  it('repeats a send that failed', async () => {
    const { presenceStore, setPresenceEnabled } = await load();
    fail = true;
    await setPresenceEnabled(true, session('G2_1'));
    fail = false;
    await presenceStore.update(session('G2_1'));
    await presenceStore.update(session('G2_1'));
    expect(sent()).toEqual(['Campaign · Act 2', 'Campaign · Act 2']);
  });

  it('clears once when switched off, then stays silent', async () => {
    const { presenceStore, setPresenceEnabled } = await load();
    await setPresenceEnabled(true, session('G1_1'));
    await setPresenceEnabled(false, session('G1_1'));
    await presenceStore.update(session('G3_1'));
    await presenceStore.update(null);
    expect(sent()).toEqual(['Campaign · Act 1', null]);
    expect(calls[1].args).toHaveProperty('activity', null);
    expect(storage.get('CW_DISCORD_PRESENCE_V1')).toBe('false');
  });

  it('clears when the game stops, once', async () => {
    const { presenceStore, setPresenceEnabled } = await load();
    await setPresenceEnabled(true, session('MapX', 70));
    await presenceStore.update(null);
    await presenceStore.update(null);
    expect(sent()).toEqual(['Endgame', null]);
  });

  it('keeps working when storage refuses', async () => {
    vi.stubGlobal('localStorage', {
      getItem: () => {
        throw new Error('denied');
      },
      setItem: () => {
        throw new Error('denied');
      },
    });
    const { presenceStore, setPresenceEnabled } = await load();
    presenceStore.load();
    expect(presenceStore.enabled).toBe(false);
    await setPresenceEnabled(true, session('G1_1'));
    expect(presenceStore.enabled).toBe(true);
    expect(sent()).toEqual(['Campaign · Act 1']);
  });
});

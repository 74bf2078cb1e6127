import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';

type Reply = { ok: unknown } | { error: string } | 'throw' | 'garbage';

interface FakeHost {
  calls: { cmd: string; args: unknown }[];
  answer: (cmd: string, args: Record<string, unknown>) => Reply;
}

let host: FakeHost;
let nextListenerId = 1;

function install(answer: FakeHost['answer']) {
  host = { calls: [], answer };
  (globalThis as Record<string, unknown>).window = {
    location: { pathname: '/', search: '' },
    webkit: {
      messageHandlers: {
        ipc: {
          async postMessage(body: string) {
            const { cmd, args } = JSON.parse(body);
            host.calls.push({ cmd, args });
            const reply = host.answer(cmd, args);
            if (reply === 'throw') throw new Error('handler gone');
            if (reply === 'garbage') return 'not json';
            return JSON.stringify(reply);
          },
        },
      },
    },
  };
}

let lastListenerId = 0;
const defaultAnswer: FakeHost['answer'] = (cmd) =>
  cmd === 'plugin:event|listen' ? { ok: (lastListenerId = nextListenerId++) } : { ok: null };

async function freshBridge() {
  vi.resetModules();
  return await import('./index');
}

beforeEach(() => install(defaultAnswer));
afterEach(() => {
  delete (globalThis as Record<string, unknown>).window;
});

describe('invoke', () => {
  it.each<[string, Reply, { value?: unknown; error?: string }]>([
    ['a value', { ok: { a: 1 } }, { value: { a: 1 } }],
    ['null', { ok: null }, { value: null }],
    ['an error text', { error: 'Command x not found' }, { error: 'Command x not found' }],
    ['a failing handler', 'throw', { error: 'handler gone' }],
    ['a reply that is not JSON', 'garbage', { error: 'invalid reply to cmd' }],
  ])('answers %s', async (_name, reply, expected) => {
    install(() => reply);
    const { invoke } = await freshBridge();
    const result = invoke('cmd', { key: 'K' });
    if ('error' in expected) await expect(result).rejects.toBe(expected.error);
    else await expect(result).resolves.toEqual(expected.value);
  });

  it('sends the envelope with the arguments, channels by id and bytes as numbers', async () => {
    const { invoke, Channel } = await freshBridge();
    const channel = new Channel();
    await invoke('with_channel', { onEvent: channel, n: 2 });
    await invoke('bytes', new Uint8Array([1, 255]));
    expect(host.calls).toEqual([
      { cmd: 'with_channel', args: { onEvent: { __channel__: channel.id }, n: 2 } },
      { cmd: 'bytes', args: [1, 255] },
    ]);
  });

  it('rejects without a host', async () => {
    (globalThis as Record<string, unknown>).window = { location: { pathname: '/', search: '' } };
    const { invoke, hasHost, NO_HOST_ERROR } = await freshBridge();
    expect(hasHost()).toBe(false);
    await expect(invoke('store_get', { key: 'K' })).rejects.toBe(NO_HOST_ERROR);
  });
});

describe('host store wrappers', () => {
  it.each<[string, Reply, string | null]>([
    ['a stored text', { ok: 'dark' }, 'dark'],
    ['an absent key', { ok: null }, null],
    ['a rejected read', { error: 'lock poisoned' }, null],
    ['a failing handler', 'throw', null],
  ])('hostStoreGet of %s', async (_name, reply, expected) => {
    install(() => reply);
    const { hostStoreGet } = await freshBridge();
    await expect(hostStoreGet('TALLOWMARK_THEME_V1')).resolves.toBe(expected);
    expect(host.calls).toEqual([{ cmd: 'store_get', args: { key: 'TALLOWMARK_THEME_V1' } }]);
  });

  it('set and remove complete even when the host refuses', async () => {
    install(() => ({ error: 'disk full' }));
    const { hostStoreSet, hostStoreRemove } = await freshBridge();
    await expect(hostStoreSet('K_V1', 'v')).resolves.toBeUndefined();
    await expect(hostStoreRemove('K_V1')).resolves.toBeUndefined();
    expect(host.calls).toEqual([
      { cmd: 'store_set', args: { key: 'K_V1', value: 'v' } },
      { cmd: 'store_remove', args: { key: 'K_V1' } },
    ]);
  });
});

describe('events', () => {
  function deliver(message: unknown) {
    const bridge = (
      globalThis as unknown as { window: { __WICKMERE_BRIDGE__: { deliver(m: unknown): void } } }
    ).window.__WICKMERE_BRIDGE__;
    bridge.deliver(message);
  }

  it('installs the bridge once and says ready', async () => {
    const { installBridge } = await freshBridge();
    installBridge();
    installBridge();
    await Promise.resolve();
    expect(host.calls.filter((c) => c.cmd === 'plugin:event|ready')).toHaveLength(1);
  });

  it('fans one host registration out to every handler and unlistens after the last', async () => {
    const { installBridge, listen } = await freshBridge();
    installBridge();
    const a: unknown[] = [];
    const b: unknown[] = [];
    const offA = await listen('tm-theme-changed', (e) => a.push(e.payload));
    const offB = await listen('tm-theme-changed', (e) => b.push(e.payload));
    deliver({
      kind: 'event',
      event: 'tm-theme-changed',
      payload: { theme: 'abyss' },
      target: 'main',
    });
    deliver({ kind: 'event', event: 'other', payload: 1, target: 'main' });
    offA();
    deliver({
      kind: 'event',
      event: 'tm-theme-changed',
      payload: { theme: 'mono' },
      target: 'main',
    });
    offB();
    offB();
    await new Promise((r) => setTimeout(r, 0));
    expect(a).toEqual([{ theme: 'abyss' }]);
    expect(b).toEqual([{ theme: 'abyss' }, { theme: 'mono' }]);
    const registrations = host.calls.filter(
      (c) => c.cmd.startsWith('plugin:event|') && c.cmd !== 'plugin:event|ready',
    );
    expect(registrations.map((c) => c.cmd)).toEqual([
      'plugin:event|listen',
      'plugin:event|unlisten',
    ]);
    expect(registrations[1].args).toEqual({ event: 'tm-theme-changed', eventId: lastListenerId });
  });

  it('routes targeted window events and channel messages', async () => {
    const { installBridge, listen, Channel } = await freshBridge();
    installBridge();
    const moves: unknown[] = [];
    await listen('shell://moved', (e) => moves.push(e.payload), 'main');
    const got: unknown[] = [];
    const channel = new Channel((m) => got.push(m));
    deliver({ kind: 'event', event: 'shell://moved', payload: { x: 1, y: 2 }, target: 'main' });
    deliver({ kind: 'event', event: 'shell://moved', payload: { x: 9, y: 9 }, target: 'widget-x' });
    deliver({ kind: 'channel', id: channel.id, message: 'progress' });
    deliver({ kind: 'channel', id: 9999, message: 'nobody' });
    deliver(null);
    expect(moves).toEqual([{ x: 1, y: 2 }]);
    expect(got).toEqual(['progress']);
    expect(host.calls.find((c) => c.cmd === 'plugin:event|listen')?.args).toEqual({
      event: 'shell://moved',
      target: 'main',
    });
  });

  it('a refused listen rejects and leaves nothing registered', async () => {
    install((cmd) => (cmd === 'plugin:event|listen' ? { error: 'not allowed' } : { ok: null }));
    const { listen } = await freshBridge();
    await expect(listen('x', () => {})).rejects.toBe('not allowed');
    await expect(listen('x', () => {})).rejects.toBe('not allowed');
    expect(host.calls.filter((c) => c.cmd === 'plugin:event|listen')).toHaveLength(2);
  });
});

describe('SubscriptionGuard', () => {
  it('ends held subscriptions on dispose and late ones at once', async () => {
    const { SubscriptionGuard } = await freshBridge();
    const ended: string[] = [];
    const guard = new SubscriptionGuard();
    let resolveLate!: (u: () => void) => void;
    guard.add(Promise.resolve(() => ended.push('early')));
    guard.add(new Promise<() => void>((r) => (resolveLate = r)));
    guard.add(Promise.reject('refused'));
    await Promise.resolve();
    guard.dispose();
    expect(ended).toEqual(['early']);
    resolveLate(() => ended.push('late'));
    await Promise.resolve();
    await Promise.resolve();
    expect(ended).toEqual(['early', 'late']);
    guard.dispose();
    expect(ended).toEqual(['early', 'late']);
  });
});

describe('currentWindowLabel', () => {
  it.each([
    ['/', '', 'main'],
    ['/en', '', 'main'],
    ['/widget', '?widget=campaign-hud', 'widget-campaign-hud'],
    ['/EN/widget', '?widget=campaign-hud', 'widget-campaign-hud'],
    ['/widget', '', 'widget-'],
    ['/fr/widget', '?widget=x', 'main'],
  ])('%s%s is %s', async (pathname, search, label) => {
    const { currentWindowLabel } = await freshBridge();
    expect(currentWindowLabel({ pathname, search })).toBe(label);
  });
});

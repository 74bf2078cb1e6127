import { afterEach, describe, expect, it, vi } from 'vitest';

type Call = { cmd: string; args: Record<string, unknown> };

function install(answers: Record<string, unknown>, failingLabels: string[] = []) {
  const calls: Call[] = [];
  vi.stubGlobal('window', {
    location: { pathname: '/', search: '' },
    webkit: {
      messageHandlers: {
        ipc: {
          async postMessage(body: string) {
            const call = JSON.parse(body) as Call;
            calls.push(call);
            if (failingLabels.includes(call.args.label as string))
              return JSON.stringify({ error: 'refused' });
            return JSON.stringify({ ok: answers[call.cmd] ?? null });
          },
        },
      },
    },
  });
  return calls;
}

afterEach(() => {
  vi.unstubAllGlobals();
  vi.resetModules();
});

describe('overlay operations', () => {
  it('click-through reaches the host, the own window, the mirror and every widget', async () => {
    const calls = install({ 'plugin:window|get_all_windows': ['main', 'widget-a', 'widget-b'] }, [
      'widget-a',
    ]);
    const { overlay, setOverlayClickThrough, toggleOverlayClickThrough } =
      await import('./status.svelte');
    await setOverlayClickThrough(true);
    expect(overlay.status.clickThrough).toBe(true);
    expect(calls.filter((c) => c.cmd !== 'plugin:window|get_all_windows')).toEqual([
      { cmd: 'set_click_through', args: { enabled: true } },
      { cmd: 'plugin:window|set_ignore_cursor_events', args: { value: true } },
      { cmd: 'plugin:window|set_ignore_cursor_events', args: { label: 'widget-a', value: true } },
      { cmd: 'plugin:window|set_ignore_cursor_events', args: { label: 'widget-b', value: true } },
    ]);
    calls.length = 0;
    await toggleOverlayClickThrough();
    expect(overlay.status.clickThrough).toBe(false);
    expect(calls[0]).toEqual({ cmd: 'set_click_through', args: { enabled: false } });
  });

  it('refresh keeps the same record when nothing changed', async () => {
    install({ get_overlay_status: { gameRunning: true } });
    const { overlay, refreshOverlayStatus } = await import('./status.svelte');
    const first = await refreshOverlayStatus();
    const second = await refreshOverlayStatus();
    expect(second).toBe(first);
    expect(overlay.status.gameRunning).toBe(true);
  });

  it.each<[string | null, Call[]]>([
    [
      'poe1',
      [
        { cmd: 'store_get', args: { key: 'TALLOWMARK_GAME_MODE_V1' } },
        { cmd: 'store_set', args: { key: 'TALLOWMARK_GAME_MODE_V1', value: 'poe2' } },
        { cmd: 'set_active_game', args: { game: 'poe2' } },
      ],
    ],
    ['poe2', [{ cmd: 'store_get', args: { key: 'TALLOWMARK_GAME_MODE_V1' } }]],
    [null, [{ cmd: 'store_get', args: { key: 'TALLOWMARK_GAME_MODE_V1' } }]],
  ])('migrateGameMode with %j runs once', async (stored, expected) => {
    const calls = install({ store_get: stored });
    const { migrateGameMode } = await import('./status.svelte');
    await Promise.all([migrateGameMode(), migrateGameMode()]);
    await migrateGameMode();
    expect(calls).toEqual(expected);
  });
});

import { afterEach, describe, expect, it } from 'vitest';
import { parseWidgetPosition, widgetLabel, widgetPositionKey } from './widgets';

describe('widget keys', () => {
  it.each([
    ['campaign-hud', 'widget-campaign-hud', 'TALLOWMARK_WIDGET_POS_V1_widget-campaign-hud'],
    ['', 'widget-', 'TALLOWMARK_WIDGET_POS_V1_widget-'],
  ])('%j', (kind, label, key) => {
    expect(widgetLabel(kind)).toBe(label);
    expect(widgetPositionKey(label)).toBe(key);
  });
});

describe('parseWidgetPosition', () => {
  it.each<[string | null, ReturnType<typeof parseWidgetPosition>]>([
    ['{"x":10,"y":-20}', { x: 10, y: -20 }],
    ['{"x":10}', { x: 10 }],
    ['{"x":"10","y":null}', {}],
    ['[1,2]', null],
    ['12', null],
    ['not json', null],
    [null, null],
  ])('%j', (text, expected) => {
    expect(parseWidgetPosition(text)).toEqual(expected);
  });
});

describe('widget operations', () => {
  type Call = { cmd: string; args: Record<string, unknown> };
  let calls: Call[];

  function install(windows: string[], store: Record<string, string> = {}, failing: string[] = []) {
    calls = [];
    (globalThis as Record<string, unknown>).window = {
      location: { pathname: '/', search: '' },
      webkit: {
        messageHandlers: {
          ipc: {
            async postMessage(body: string) {
              const call = JSON.parse(body) as Call;
              calls.push(call);
              if (failing.includes(call.args.label as string))
                return JSON.stringify({ error: 'refused' });
              if (call.cmd === 'plugin:window|get_all_windows')
                return JSON.stringify({ ok: windows });
              if (call.cmd === 'store_get')
                return JSON.stringify({ ok: store[call.args.key as string] ?? null });
              return JSON.stringify({ ok: null });
            },
          },
        },
      },
    };
  }

  afterEach(() => {
    delete (globalThis as Record<string, unknown>).window;
  });

  const acts = () => calls.filter((c) => c.cmd !== 'plugin:window|get_all_windows');

  it.each<[string, string[], Record<string, string>, Call[]]>([
    [
      'shows and focuses an open widget',
      ['main', 'widget-campaign-hud'],
      {},
      [
        { cmd: 'plugin:window|show', args: { label: 'widget-campaign-hud' } },
        { cmd: 'plugin:window|set_focus', args: { label: 'widget-campaign-hud' } },
      ],
    ],
    [
      'creates a missing widget at its saved position',
      ['main'],
      { 'TALLOWMARK_WIDGET_POS_V1_widget-campaign-hud': '{"x":5,"y":-7}' },
      [
        { cmd: 'store_get', args: { key: 'TALLOWMARK_WIDGET_POS_V1_widget-campaign-hud' } },
        {
          cmd: 'create_widget_window',
          args: { label: 'widget-campaign-hud', widget: 'campaign-hud', x: 5, y: -7 },
        },
      ],
    ],
    [
      'sends null for a coordinate the saved position lacks',
      ['main'],
      { 'TALLOWMARK_WIDGET_POS_V1_widget-campaign-hud': '{"x":5}' },
      [
        { cmd: 'store_get', args: { key: 'TALLOWMARK_WIDGET_POS_V1_widget-campaign-hud' } },
        {
          cmd: 'create_widget_window',
          args: { label: 'widget-campaign-hud', widget: 'campaign-hud', x: 5, y: null },
        },
      ],
    ],
  ])('openWidget %s', async (_name, windows, store, expected) => {
    install(windows, store);
    const { openWidget } = await import('./widgets');
    await openWidget('campaign-hud');
    expect(acts()).toEqual(expected);
  });

  it.each<[string[], string]>([
    [['main', 'widget-campaign-hud'], 'plugin:window|close'],
    [['main'], 'create_widget_window'],
  ])('toggleWidget with %j ends in %s', async (windows, last) => {
    install(windows);
    const { toggleWidget, isWidgetOpen } = await import('./widgets');
    expect(await isWidgetOpen('campaign-hud')).toBe(windows.length === 2);
    await toggleWidget('campaign-hud');
    expect(acts().at(-1)?.cmd).toBe(last);
  });

  it('setWidgetsClickThrough reaches every widget even when one refuses', async () => {
    install(['main', 'widget-a', 'widget-b', 'widget-c'], {}, ['widget-a']);
    const { setWidgetsClickThrough } = await import('./widgets');
    await expect(setWidgetsClickThrough(true)).resolves.toBeUndefined();
    expect(acts()).toEqual(
      ['widget-a', 'widget-b', 'widget-c'].map((label) => ({
        cmd: 'plugin:window|set_ignore_cursor_events',
        args: { label, value: true },
      })),
    );
  });
});

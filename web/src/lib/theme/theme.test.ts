import { beforeEach, describe, expect, it, vi } from 'vitest';

const host = vi.hoisted(() => ({
  emit: vi.fn(async (_event: string, _payload?: unknown) => {}),
  hostStoreSet: vi.fn(async (_key: string, _value: string) => {}),
  setZoom: vi.fn(async (_value: number) => null),
}));

vi.mock('$lib/host', () => ({
  emit: host.emit,
  hostStoreSet: host.hostStoreSet,
  getCurrentWebview: () => ({ label: 'main', setZoom: host.setZoom }),
}));

import {
  applyTheme,
  initTheme,
  initUiScale,
  parseStoredTheme,
  parseUiScale,
  setTheme,
  setUiScale,
  theme,
  themeList,
  uiScale,
  uiScaleFillPercent,
  uiScaleLabel,
} from './index';

class FakeRoot {
  attrs = new Map<string, string>();
  setAttribute(name: string, value: string) {
    this.attrs.set(name, value);
  }
  removeAttribute(name: string) {
    this.attrs.delete(name);
  }
}

let root: FakeRoot;
let local: Map<string, string>;
let localBroken: boolean;

beforeEach(() => {
  vi.clearAllMocks();
  root = new FakeRoot();
  local = new Map();
  localBroken = false;
  vi.stubGlobal('document', { documentElement: root });
  vi.stubGlobal('localStorage', {
    getItem: (k: string) => {
      if (localBroken) throw new Error('storage off');
      return local.get(k) ?? null;
    },
    setItem: (k: string, v: string) => {
      if (localBroken) throw new Error('storage off');
      local.set(k, v);
    },
  });
});

describe('themeList', () => {
  it('lists the seven themes in picker order with their labels', () => {
    expect(themeList().map((t) => [t.id, t.label])).toEqual([
      ['default', 'Cinderwell'],
      ['abyss', 'Abyss'],
      ['breach', 'Breach'],
      ['ritual', 'Ritual'],
      ['vaal', 'Vaal'],
      ['aldur', 'Aldur'],
      ['mono', 'Mono'],
    ]);
    expect(themeList()[1].swatches).toEqual(['#090c0a', '#0f1912', '#35bb58', '#dfece1']);
  });
});

describe('parseStoredTheme', () => {
  it.each([
    ['mono', 'mono'],
    ['aldur', 'aldur'],
    ['default', 'default'],
    ['Abyss', 'default'],
    ['MONO', 'default'],
    [' mono', 'default'],
    ['mono ', 'default'],
    ['', 'default'],
    ['cinderwell', 'default'],
    [null, 'default'],
  ])('%j -> %s', (stored, expected) => {
    expect(parseStoredTheme(stored)).toBe(expected);
  });
});

describe('applyTheme', () => {
  it('sets data-theme for a theme and removes it for default', () => {
    applyTheme('breach');
    expect(root.attrs.get('data-theme')).toBe('breach');
    applyTheme('default');
    expect(root.attrs.has('data-theme')).toBe(false);
  });

  it('applies an id it does not know as it is', () => {
    applyTheme('custom');
    expect(root.attrs.get('data-theme')).toBe('custom');
  });
});

describe('initTheme', () => {
  it.each([
    ['mono', 'mono'],
    ['Abyss', 'default'],
    ['abc', 'default'],
    [undefined, 'default'],
  ])('stored %j starts %s and mirrors it to the host store', (stored, expected) => {
    if (stored !== undefined) local.set('TALLOWMARK_THEME_V1', stored);
    root.setAttribute('data-theme', 'vaal');
    initTheme();
    expect(theme.current).toBe(expected);
    expect(root.attrs.get('data-theme')).toBe(expected === 'default' ? undefined : expected);
    expect(host.hostStoreSet).toHaveBeenCalledExactlyOnceWith('TALLOWMARK_THEME_V1', expected);
    expect(host.emit).not.toHaveBeenCalled();
  });

  it('falls back to default when local storage cannot be read', () => {
    localBroken = true;
    initTheme();
    expect(theme.current).toBe('default');
    expect(host.hostStoreSet).toHaveBeenCalledWith('TALLOWMARK_THEME_V1', 'default');
  });
});

describe('setTheme', () => {
  it('applies, stores in both places and tells every window', () => {
    setTheme('mono');
    expect(theme.current).toBe('mono');
    expect(root.attrs.get('data-theme')).toBe('mono');
    expect(local.get('TALLOWMARK_THEME_V1')).toBe('mono');
    expect(host.hostStoreSet).toHaveBeenCalledWith('TALLOWMARK_THEME_V1', 'mono');
    expect(host.emit).toHaveBeenCalledWith('tm-theme-changed', { theme: 'mono' });
  });

  it('choosing default removes data-theme', () => {
    setTheme('ritual');
    setTheme('default');
    expect(root.attrs.has('data-theme')).toBe(false);
    expect(host.emit).toHaveBeenLastCalledWith('tm-theme-changed', { theme: 'default' });
  });

  it('still changes the look when storage and broadcast fail', async () => {
    localBroken = true;
    host.hostStoreSet.mockRejectedValueOnce('store down');
    host.emit.mockRejectedValueOnce('emit down');
    expect(() => setTheme('vaal')).not.toThrow();
    expect(root.attrs.get('data-theme')).toBe('vaal');
    expect(theme.current).toBe('vaal');
    await Promise.resolve();
  });
});

describe('parseUiScale', () => {
  it.each([
    ['1.25', 1.25],
    ['5', 2],
    ['0.5', 0.85],
    ['abc', 1.4],
    ['1.2abc', 1.2],
    ['', 1.4],
    [' 1.5', 1.5],
    ['-1', 0.85],
    ['2', 2],
    ['0.85', 0.85],
    ['1e0', 1],
    ['Infinity', 2],
    ['NaN', 1.4],
    [null, 1.4],
  ])('%j -> %s', (stored, expected) => {
    expect(parseUiScale(stored)).toBe(expected);
  });
});

describe('interface scale', () => {
  it.each([
    [undefined, 1.4],
    ['5', 2],
    ['0.5', 0.85],
    ['abc', 1.4],
  ])('initUiScale with stored %j zooms to %s', (stored, expected) => {
    if (stored !== undefined) local.set('TALLOWMARK_UI_SCALE_V1', stored);
    initUiScale();
    expect(uiScale.current).toBe(expected);
    expect(host.setZoom).toHaveBeenCalledExactlyOnceWith(expected);
  });

  it.each([
    [1.25, 1.25, '1.25'],
    [1.33, 1.33, '1.33'],
    [3, 2, '2'],
    [0.1, 0.85, '0.85'],
  ])('setUiScale(%s) zooms to %s and stores %j', (value, zoom, text) => {
    setUiScale(value);
    expect(uiScale.current).toBe(zoom);
    expect(host.setZoom).toHaveBeenCalledWith(zoom);
    expect(local.get('TALLOWMARK_UI_SCALE_V1')).toBe(text);
  });

  it('keeps the new zoom when the scale cannot be stored or the zoom call fails', () => {
    localBroken = true;
    host.setZoom.mockRejectedValueOnce('no zoom');
    setUiScale(1.6);
    expect(uiScale.current).toBe(1.6);
  });

  it.each([
    [0.85, 0, '85%'],
    [1.25, 35, '125%'],
    [1.4, 48, '140%'],
    [2, 100, '200%'],
  ])('slider at %s fills %s%% and reads %s', (scale, fill, label) => {
    expect(uiScaleFillPercent(scale)).toBe(fill);
    expect(uiScaleLabel(scale)).toBe(label);
  });
});

// Theme and interface-scale state of this window.
import { emit, getCurrentWebview, hostStoreSet } from '$lib/host';
import {
  DEFAULT_THEME,
  parseStoredTheme,
  THEME_CHANGED_EVENT,
  THEME_STORAGE_KEY,
  type ThemeId,
} from './themes';
import { clampUiScale, parseUiScale, UI_SCALE_DEFAULT, UI_SCALE_STORAGE_KEY } from './scale';

class ThemeState {
  current = $state.raw<string>(DEFAULT_THEME);
}

class UiScaleState {
  current = $state.raw<number>(UI_SCALE_DEFAULT);
}

/** The active theme id; views read `theme.current`. */
export const theme = new ThemeState();
/** The active interface scale; views read `uiScale.current`. */
export const uiScale = new UiScaleState();

function readLocal(key: string): string | null {
  try {
    return localStorage.getItem(key);
  } catch {
    return null;
  }
}

function writeLocal(key: string, value: string): void {
  try {
    localStorage.setItem(key, value);
  } catch {
    // Private mode or a full quota: the choice still applies for this session.
  }
}

function dropped(p: Promise<unknown>): void {
  p.catch(() => {});
}

/** Puts the theme on the document root; widgets call only this. Ids are applied unchecked. */
export function applyTheme(id: string): void {
  const root = document.documentElement;
  if (id === DEFAULT_THEME) root.removeAttribute('data-theme');
  else root.setAttribute('data-theme', id);
}

export function initTheme(): void {
  theme.current = parseStoredTheme(readLocal(THEME_STORAGE_KEY));
  applyTheme(theme.current);
  // Widgets read the host copy when they open, so it is rewritten even when unchanged.
  dropped(hostStoreSet(THEME_STORAGE_KEY, theme.current));
}

export function setTheme(id: ThemeId | string): void {
  theme.current = id;
  applyTheme(id);
  writeLocal(THEME_STORAGE_KEY, id);
  dropped(hostStoreSet(THEME_STORAGE_KEY, id));
  dropped(emit(THEME_CHANGED_EVENT, { theme: id }));
}

function applyUiScale(scale: number): void {
  try {
    dropped(getCurrentWebview().setZoom(scale));
  } catch {
    // No host to zoom: the page stays at its natural size.
  }
}

export function initUiScale(): void {
  uiScale.current = parseUiScale(readLocal(UI_SCALE_STORAGE_KEY));
  applyUiScale(uiScale.current);
}

export function setUiScale(value: number): void {
  uiScale.current = clampUiScale(value);
  applyUiScale(uiScale.current);
  writeLocal(UI_SCALE_STORAGE_KEY, String(uiScale.current));
}

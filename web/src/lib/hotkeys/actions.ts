// The hot-key actions, their default chords, and how the chosen chords and trigger keys are
// kept in the web view's local storage.
import { m } from '$lib/paraglide/messages.js';
import { normalizeChord } from './chords';

export const HOTKEYS_KEY = 'TALLOWMARK_HOTKEYS_V1';
export { TRIGGERS_KEY } from '$lib/main/keys';
import { TRIGGERS_KEY } from '$lib/main/keys';
export const HOTKEYS_TAKEN_SEEN_KEY = 'CW_HOTKEYS_TAKEN_SEEN_V1';

export type HotkeyScope = 'global' | 'window';

export interface HotkeyAction {
  id: HotkeyId;
  defaultCombo: string;
  scope: HotkeyScope;
  /** Asks the host whether the game or this program is in front before acting. */
  frontGuard: boolean;
  label: () => string;
  description: string;
}

export const HOTKEY_IDS = [
  'toggleClickThrough',
  'toggleHidden',
  'refreshStatus',
  'toggleSettings',
  'toggleCampaignTimer',
  'campaignCompleteNext',
  'campaignUndoLast',
  'copyRegex',
  'toggleCampaignHud',
] as const;

export type HotkeyId = (typeof HOTKEY_IDS)[number];
export type HotkeyMap = Record<HotkeyId, string>;

const action = (
  id: HotkeyId,
  defaultCombo: string,
  scope: HotkeyScope,
  label: () => string,
  description: string,
  frontGuard = false,
): HotkeyAction => ({ id, defaultCombo, scope, frontGuard, label, description });

/** In order of display, of validation and of the conflict search. */
export const HOTKEY_ACTIONS: readonly HotkeyAction[] = [
  action(
    'toggleClickThrough',
    'Ctrl+Shift+C',
    'global',
    () => m.hotkey_toggle_clickthrough(),
    'Toggle click-through mode',
  ),
  action(
    'toggleHidden',
    'Ctrl+Shift+H',
    'global',
    () => m.hotkey_toggle_hidden(),
    'Hide/show overlay',
  ),
  action(
    'refreshStatus',
    'Ctrl+Shift+R',
    'window',
    () => m.hotkey_refresh_status(),
    'Refresh game detection',
  ),
  action(
    'toggleSettings',
    'Ctrl+Shift+Comma',
    'window',
    () => m.hotkey_toggle_settings(),
    'Toggle settings panel',
  ),
  action(
    'toggleCampaignTimer',
    'Ctrl+Shift+T',
    'global',
    () => m.hotkey_toggle_campaign_timer(),
    'Start/stop campaign timer',
    true,
  ),
  action(
    'campaignCompleteNext',
    'Ctrl+Shift+X',
    'global',
    () => m.hotkey_campaign_complete_next(),
    'Complete next campaign objective',
    true,
  ),
  action(
    'campaignUndoLast',
    'Ctrl+Shift+Z',
    'global',
    () => m.hotkey_campaign_undo_last(),
    'Undo last campaign objective',
    true,
  ),
  action(
    'copyRegex',
    'Ctrl+Shift+Y',
    'global',
    () => m.hotkey_copy_regex(),
    'Copy current regex to clipboard',
  ),
  action(
    'toggleCampaignHud',
    'Ctrl+Shift+J',
    'global',
    () => m.hotkey_toggle_campaign_hud(),
    'Toggle campaign HUD',
  ),
];

export function hotkeyAction(id: HotkeyId): HotkeyAction {
  return HOTKEY_ACTIONS.find((a) => a.id === id)!;
}

export function defaultHotkeys(): HotkeyMap {
  return Object.fromEntries(HOTKEY_ACTIONS.map((a) => [a.id, a.defaultCombo])) as HotkeyMap;
}

/** The stored map: each action's stored chord when it is text that normalises, else its default. */
export function parseHotkeys(text: string | null): HotkeyMap {
  const map = defaultHotkeys();
  if (text === null) return map;
  let stored: unknown;
  try {
    stored = JSON.parse(text);
  } catch {
    return map;
  }
  if (stored === null || typeof stored !== 'object' || Array.isArray(stored)) return map;
  for (const a of HOTKEY_ACTIONS) {
    const value = (stored as Record<string, unknown>)[a.id];
    if (typeof value !== 'string') continue;
    const chord = normalizeChord(value);
    if (chord) map[a.id] = chord;
  }
  return map;
}

/**
 * The map with `chord` on `id`; an action that already held that chord takes `id`'s old one,
 * so a binding never silently disappears.
 */
export function assignHotkey(map: HotkeyMap, id: HotkeyId, text: string): HotkeyMap {
  const chord = normalizeChord(text) ?? text;
  const next = { ...map, [id]: chord };
  const other = HOTKEY_ACTIONS.find((a) => a.id !== id && map[a.id] === chord);
  if (other) next[other.id] = map[id];
  return next;
}

export type TriggerMode = 'hideOnly' | 'toggle';

export interface TriggerSettings {
  mode: TriggerMode;
  keys: string[];
}

export function defaultTriggers(): TriggerSettings {
  return { mode: 'hideOnly', keys: [] };
}

export function parseTriggers(text: string | null): TriggerSettings {
  if (text === null) return defaultTriggers();
  let stored: unknown;
  try {
    stored = JSON.parse(text);
  } catch {
    return defaultTriggers();
  }
  if (stored === null || typeof stored !== 'object') return defaultTriggers();
  const record = stored as { mode?: unknown; keys?: unknown };
  const keys: string[] = [];
  if (Array.isArray(record.keys)) {
    for (const key of record.keys) {
      // Two spellings of one chord ("i" and "I") are one trigger: the list holds each once.
      const chord = normalizeChord(String(key));
      if (chord && !keys.includes(chord)) keys.push(chord);
    }
  }
  return { mode: record.mode === 'toggle' ? 'toggle' : 'hideOnly', keys };
}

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
    // Storage refused: the setting still holds for this run.
  }
}

export function loadHotkeys(): HotkeyMap {
  return parseHotkeys(readLocal(HOTKEYS_KEY));
}

export function saveHotkeys(map: HotkeyMap): void {
  writeLocal(HOTKEYS_KEY, JSON.stringify(map));
}

export function loadTriggers(): TriggerSettings {
  return parseTriggers(readLocal(TRIGGERS_KEY));
}

export function saveTriggers(settings: TriggerSettings): void {
  writeLocal(TRIGGERS_KEY, JSON.stringify({ mode: settings.mode, keys: settings.keys }));
}

// The front end's mirror of the host's overlay state, and the operations that change it.
import { hostStoreGet, hostStoreSet, invoke, getCurrentWindow } from '$lib/host';
import { setWidgetsClickThrough } from '$lib/widget/widgets';
import { m } from '$lib/paraglide/messages.js';

export interface OverlayStatus {
  attached: boolean;
  clickThrough: boolean;
  gameRunning: boolean;
  standalone: boolean;
  transparent: boolean;
  gameElevated: boolean;
}

export const INITIAL_OVERLAY_STATUS: OverlayStatus = Object.freeze({
  attached: false,
  clickThrough: false,
  gameRunning: false,
  standalone: false,
  transparent: true,
  gameElevated: false,
});

const FIELDS = Object.keys(INITIAL_OVERLAY_STATUS) as (keyof OverlayStatus)[];

export const GAME_MODE_KEY = 'TALLOWMARK_GAME_MODE_V1';
export const CAPTURE_HIDDEN_KEY = 'CW_CAPTURE_HIDDEN_V1';

/** A status answer as a record; a field the host left out keeps its initial value. */
export function parseOverlayStatus(value: unknown): OverlayStatus {
  if (value === null || typeof value !== 'object') throw m.overlay_status_unreadable();
  const record = value as Record<string, unknown>;
  const status = { ...INITIAL_OVERLAY_STATUS };
  for (const field of FIELDS) {
    if (typeof record[field] === 'boolean') status[field] = record[field] as boolean;
  }
  return status;
}

class OverlayStore {
  status = $state.raw<OverlayStatus>(INITIAL_OVERLAY_STATUS);
  hidden = $state(false);
  gameMode = $state('poe2');
  captureHidden = $state(false);
}

export const overlay = new OverlayStore();

/** Replaces the mirror only when a field changed, so unchanged polls wake no view. */
export async function refreshOverlayStatus(): Promise<OverlayStatus> {
  const next = parseOverlayStatus(await invoke('get_overlay_status'));
  const current = overlay.status;
  if (FIELDS.some((field) => current[field] !== next[field])) overlay.status = next;
  return overlay.status;
}

export async function setActiveGame(game: string): Promise<void> {
  await invoke('set_active_game', { game });
}

export async function attachOverlay(): Promise<unknown> {
  const info = await invoke('attach_to_game');
  await refreshOverlayStatus();
  return info;
}

export async function detachOverlay(): Promise<void> {
  await invoke('detach_from_game');
  await refreshOverlayStatus();
}

export async function setOverlayClickThrough(on: boolean): Promise<void> {
  await invoke('set_click_through', { enabled: on });
  await getCurrentWindow().setIgnoreCursorEvents(on);
  overlay.status = { ...overlay.status, clickThrough: on };
  await setWidgetsClickThrough(on);
}

export function toggleOverlayClickThrough(): Promise<void> {
  return setOverlayClickThrough(!overlay.status.clickThrough);
}

export async function setOverlayHidden(on: boolean): Promise<void> {
  const win = getCurrentWindow();
  await (on ? win.hide() : win.show());
  overlay.hidden = on;
}

export async function toggleOverlayHidden(): Promise<void> {
  const visible = await getCurrentWindow().isVisible();
  await setOverlayHidden(visible);
}

let gameModeRun: Promise<void> | undefined;

/** The front end only works with the second game: a stored first-game mode is rewritten once. */
export function migrateGameMode(): Promise<void> {
  gameModeRun ??= (async () => {
    const stored = await hostStoreGet(GAME_MODE_KEY);
    if (stored === 'poe1') {
      await hostStoreSet(GAME_MODE_KEY, 'poe2');
      await setActiveGame('poe2').catch(() => {});
    }
    overlay.gameMode = 'poe2';
  })();
  return gameModeRun;
}

export async function setCaptureHidden(on: boolean): Promise<void> {
  overlay.captureHidden = on;
  try {
    localStorage.setItem(CAPTURE_HIDDEN_KEY, on ? 'true' : 'false');
  } catch {
    // Storage refused: the flag still applies for this run.
  }
  await invoke('set_capture_hidden', { hidden: on }).catch(() => {});
}

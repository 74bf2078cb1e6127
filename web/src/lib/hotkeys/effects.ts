// What each hot-key action does. The overlay actions are wired here; the campaign and regex
// actions belong to their own features, which install them with `setHotkeyEffect`.
import { invoke } from '$lib/host';
import {
  overlay,
  refreshOverlayStatus,
  toggleOverlayClickThrough,
  toggleOverlayHidden,
} from '$lib/overlay/status.svelte';
import { toggleWidget } from '$lib/widget/widgets';
import type { MainPageState } from '$lib/main/page.svelte';
import type { HotkeyId } from './actions';

export type HotkeyEffect = (page: MainPageState) => void | Promise<unknown>;

function quiet(run: Promise<unknown>): void {
  run.catch(() => {});
}

/** The text the copy-regex action puts on the clipboard; the regex builder installs it. */
let regexSource: () => string = () => '';

export function setRegexSource(source: () => string): void {
  regexSource = source;
}

const effects: Partial<Record<HotkeyId, HotkeyEffect>> = {
  toggleClickThrough: () => quiet(toggleOverlayClickThrough().then(() => refreshOverlayStatus())),
  toggleHidden: () => quiet(toggleOverlayHidden()),
  refreshStatus: () => quiet(refreshOverlayStatus()),
  toggleSettings: (page) => page.toggleSettings(),
  copyRegex: () => {
    const text = regexSource();
    if (!text) return;
    invoke('copy_text', { text }).catch((error: unknown) => console.error('copy regex', error));
  },
  toggleCampaignHud: () =>
    toggleWidget('campaign-hud').catch((error: unknown) => console.error('mini guide', error)),
};

export function setHotkeyEffect(id: HotkeyId, effect: HotkeyEffect): void {
  effects[id] = effect;
}

/** Whether the game (or this program) has the keyboard; a failed question counts as yes. */
export async function gameOrAppInFront(page: MainPageState): Promise<boolean> {
  try {
    const withoutGame = overlay.status.standalone || page.withoutGame;
    return (await invoke<unknown>('game_or_app_in_front', { withoutGame })) !== false;
  } catch {
    return true;
  }
}

/** Every action that fires is also announced on the page, for views that follow it. */
export const HOTKEY_FIRED_EVENT = 'cw-hotkey';

export function runHotkeyEffect(id: HotkeyId, page: MainPageState): void {
  if (typeof window !== 'undefined')
    window.dispatchEvent(new CustomEvent<HotkeyId>(HOTKEY_FIRED_EVENT, { detail: id }));
  const effect = effects[id];
  if (!effect) return;
  try {
    const result = effect(page);
    if (result instanceof Promise) quiet(result);
  } catch (error) {
    console.error('hotkey', id, error);
  }
}

// The campaign heads-up state: what the small widget over the game shows, computed on the main
// page and sent to the widget window.
import { hostStoreSet, emit } from '$lib/host';
import { isRecord } from '../storage';

export const HUD_STATE_KEY = 'CW_CAMPAIGN_HUD_STATE_V1';
export const HUD_EVENT = 'tm-campaign-hud';
/** Shown while there is no state; the same in both interface languages. */
export const HUD_WAITING_TEXT = 'Entra in una zona della Campagna e la vedrai qui.';

export interface CampaignHudState {
  zone: string;
  act: string | number;
  objective: string;
  timerStartMs: number | null;
  timerStopMs: number | null;
  timerRunning: boolean;
}

const numberOrNull = (v: unknown) => (typeof v === 'number' && Number.isFinite(v) ? v : null);

export function parseHudState(value: unknown): CampaignHudState | null {
  if (!isRecord(value)) return null;
  return {
    zone: typeof value.zone === 'string' ? value.zone : '',
    act: typeof value.act === 'string' || typeof value.act === 'number' ? value.act : '',
    objective: typeof value.objective === 'string' ? value.objective : '',
    timerStartMs: numberOrNull(value.timerStartMs),
    timerStopMs: numberOrNull(value.timerStopMs),
    timerRunning: value.timerRunning === true,
  };
}

export function parseHudText(text: string | null): CampaignHudState | null {
  if (text === null) return null;
  try {
    return parseHudState(JSON.parse(text));
  } catch {
    return null;
  }
}

/** The widget's act line: a number is shown behind "Atto", a text as it is. */
export function hudActText(act: string | number): string {
  return typeof act === 'number' ? `Atto ${act}` : act;
}

const pad = (n: number) => String(n).padStart(2, '0');

/** Elapsed timer text, or null when the timer has not started. */
export function hudElapsed(state: CampaignHudState, now: number): string | null {
  if (state.timerStartMs === null) return null;
  const end = state.timerStopMs ?? now;
  const seconds = Math.max(0, Math.floor((end - state.timerStartMs) / 1000));
  const h = Math.floor(seconds / 3600);
  const m = Math.floor((seconds % 3600) / 60);
  const s = seconds % 60;
  return h > 0 ? `${h}:${pad(m)}:${pad(s)}` : `${pad(m)}:${pad(s)}`;
}

/** Sends a state to the widget when its text differs from the last one sent. */
export class HudPublisher {
  last = '';

  publish(state: CampaignHudState | null): boolean {
    if (!state) return false;
    const ordered: CampaignHudState = {
      zone: state.zone,
      act: state.act,
      objective: state.objective,
      timerStartMs: state.timerStartMs,
      timerStopMs: state.timerStopMs,
      timerRunning: state.timerRunning,
    };
    const text = JSON.stringify(ordered);
    if (text === this.last) return false;
    this.last = text;
    void hostStoreSet(HUD_STATE_KEY, text);
    emit(HUD_EVENT, ordered).catch(() => {});
    return true;
  }
}

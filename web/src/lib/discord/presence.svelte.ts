// The Discord presence switch and the sender that hands activities to the host.
import { invoke } from '$lib/host';
import { DISCORD_CLIENT_ID } from '$lib/i18n/hosts';
import { buildActivity, type PresenceSession } from './activity';

export const PRESENCE_KEY = 'CW_DISCORD_PRESENCE_V1';

class PresenceStore {
  /** The switch is always offered; whether Discord runs is only known when a send fails. */
  readonly available = true;
  enabled = $state(false);
  /** The JSON text of the last activity handed to the host. */
  private lastSent = '';

  load(): void {
    try {
      this.enabled = localStorage.getItem(PRESENCE_KEY) === 'true';
    } catch {
      this.enabled = false;
    }
  }

  /** Sends the activity unless it is the one sent last; a failed send is repeated next time. */
  async send(activity: unknown): Promise<void> {
    const text = JSON.stringify(activity ?? null);
    if (text === this.lastSent) return;
    this.lastSent = text;
    try {
      await invoke('discord_presence_set', {
        clientId: DISCORD_CLIENT_ID,
        activity: activity ?? null,
      });
    } catch {
      // Discord not running or refusing: offer the same activity again on the next update.
      if (this.lastSent === text) this.lastSent = '';
    }
  }

  /** Called after each log poll with the session while the game runs, or nothing. */
  update(session: PresenceSession | null | undefined): Promise<void> {
    if (!this.enabled) return Promise.resolve();
    return this.send(buildActivity(session));
  }

  setEnabled(on: boolean, session: PresenceSession | null | undefined): Promise<void> {
    this.enabled = on;
    try {
      localStorage.setItem(PRESENCE_KEY, on ? 'true' : 'false');
    } catch {
      // The switch still works for this run.
    }
    return this.send(on ? buildActivity(session) : null);
  }
}

export const presenceStore = new PresenceStore();

export function setPresenceEnabled(
  on: boolean,
  session: PresenceSession | null | undefined,
): Promise<void> {
  return presenceStore.setEnabled(on, session);
}

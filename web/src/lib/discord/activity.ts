// What Discord shows under the player's name, built from the current play session.
import { m } from '$lib/paraglide/messages.js';
import { DISCORD_INVITE_URL, MAKER_SITE_URL } from '$lib/i18n/hosts';

/** The part of a session record the presence reads. */
export interface PresenceSession {
  startMs: number;
  current: { areaId: string; level: number } | null;
}

export interface DiscordActivity {
  details: string;
  state?: string;
  timestamps: { start: number };
  assets: { large_image: string; large_text: string };
  buttons: { label: string; url: string }[];
}

/** Maps from this level up have a tier: level − 64. */
const FIRST_TIERED_LEVEL = 65;

function placeText(areaId: string): string {
  if (areaId.startsWith('Map') || areaId === 'G_Endgame_Town') return m.discord_endgame();
  const act = /^G([1-6])_/.exec(areaId);
  if (act) return m.discord_campaign_act({ act: Number(act[1]) });
  if (/^P[1-3]_/.test(areaId)) return m.discord_interludes();
  if (areaId.toLowerCase().includes('hideout')) return m.discord_hideout();
  return m.discord_in_game();
}

/** Null without a session or without a current area; texts in the current language. */
export function buildActivity(session: PresenceSession | null | undefined): DiscordActivity | null {
  const current = session?.current;
  if (!session || !current) return null;
  const activity: DiscordActivity = {
    details: placeText(current.areaId),
    timestamps: { start: Math.floor(session.startMs / 1000) },
    assets: { large_image: 'logo-discord-512', large_text: 'Cinderwell' },
    buttons: [
      { label: m.discord_button_site(), url: MAKER_SITE_URL },
      { label: m.discord_button_discord(), url: DISCORD_INVITE_URL },
    ],
  };
  if (current.areaId.startsWith('Map') && current.level >= FIRST_TIERED_LEVEL) {
    // Keys in Discord's order: the tier line follows the place.
    return {
      details: activity.details,
      state: m.discord_map_tier({ tier: current.level - 64 }),
      timestamps: activity.timestamps,
      assets: activity.assets,
      buttons: activity.buttons,
    };
  }
  return activity;
}

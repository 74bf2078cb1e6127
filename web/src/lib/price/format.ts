// What the price view shows for host errors, prices, currencies and listing ages.
import { m } from '$lib/paraglide/messages.js';

/** A host error as the player reads it; the trade codes never reach the screen as they are. */
export function tradeErrorMessage(error: unknown): string {
  const text = error instanceof Error ? error.message : String(error);
  const limit = /^trade:limit:(\d+)$/.exec(text);
  if (limit) {
    const secs = Number(limit[1]);
    return secs < 60
      ? m.price_limit_seconds({ n: String(secs) })
      : m.price_limit_minutes({ n: String(Math.ceil(secs / 60)) });
  }
  if (text.startsWith('trade:refused:'))
    return m.price_trade_refused({ reason: text.slice('trade:refused:'.length) });
  // Any other trade code (trade:down:<status>, or one this version does not know).
  if (text.startsWith('trade:')) return m.price_trade_down();
  return text;
}

export function formatPrice(value: number | null | undefined): string {
  if (value === null || value === undefined || !Number.isFinite(value)) return '—';
  return Number.isInteger(value) ? String(value) : value.toFixed(1);
}

const CURRENCIES: Record<string, string> = {
  exalted: 'Exalted Orb',
  divine: 'Divine Orb',
  chaos: 'Chaos Orb',
  alch: 'Orb of Alchemy',
  regal: 'Regal Orb',
  vaal: 'Vaal Orb',
  annul: 'Orb of Annulment',
  mirror: 'Mirror of Kalandra',
};

export function currencyName(code: string | null | undefined): string {
  if (!code) return '';
  return Object.hasOwn(CURRENCIES, code) ? CURRENCIES[code] : code;
}

export function listingAge(indexed: string, now = Date.now()): string {
  const at = Date.parse(indexed);
  if (!indexed || Number.isNaN(at)) return '';
  const minutes = (now - at) / 60_000;
  if (minutes < 60) return `${Math.max(1, Math.floor(minutes))} min fa`;
  const hours = Math.round(minutes / 60);
  if (hours === 1) return '1 ora fa';
  if (hours < 48) return `${hours} ore fa`;
  const days = Math.round(hours / 24);
  if (days < 60) return `${days} giorni fa`;
  return `${Math.round(days / 30)} mesi fa`;
}

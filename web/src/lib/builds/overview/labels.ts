// Message lookups of the overview whose ids are formed from data (slots, rarities, gem kinds).
import { m } from '$lib/paraglide/messages.js';
import type { GemType, Rarity } from '../model';

const SLOT_MESSAGES: Record<string, () => string> = {
  weapon1: () => m.slot_weapon1(),
  offhand: () => m.slot_offhand(),
  weapon2: () => m.slot_weapon2(),
  helm: () => m.slot_helm(),
  body: () => m.slot_body(),
  gloves: () => m.slot_gloves(),
  boots: () => m.slot_boots(),
  amulet: () => m.slot_amulet(),
  ring1: () => m.slot_ring1(),
  ring2: () => m.slot_ring2(),
  belt: () => m.slot_belt(),
  flask1: () => m.slot_flask1(),
  flask2: () => m.slot_flask2(),
  flask3: () => m.slot_flask3(),
  charm1: () => m.slot_charm1(),
  charm2: () => m.slot_charm2(),
  charm3: () => m.slot_charm3(),
  trinket: () => m.slot_trinket(),
};

export const slotLabel = (slot: string) =>
  Object.hasOwn(SLOT_MESSAGES, slot) ? SLOT_MESSAGES[slot]() : slot;

export const RARITY_COLOURS: Record<string, string> = {
  Normal: '#b8b4ae',
  Magic: '#8ba4e8',
  Rare: '#e8d56e',
  Unique: '#c28e4a',
};

export const rarityColour = (rarity: string) => RARITY_COLOURS[rarity] ?? '#b8b4ae';

export function rarityLabel(rarity: Rarity | string): string {
  switch (rarity) {
    case 'Magic':
      return m.rarity_magic();
    case 'Rare':
      return m.rarity_rare();
    case 'Unique':
      return m.rarity_unique();
    default:
      return m.rarity_normal();
  }
}

export function gemTypeLabel(type: GemType | string): string {
  if (type === 'spirit') return m.gem_type_spirit();
  if (type === 'support') return m.gem_type_support();
  return m.gem_type_skill();
}

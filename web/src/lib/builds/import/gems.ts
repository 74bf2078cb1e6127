// Gem names and kinds from the game's gem ids or from the planner's gem names.
import type { GemType } from '../model';

const SPIRIT_WORDS = ['aura', 'herald', 'banner', 'aspect', 'offering', 'manifestation', 'warcry'];
const NUMBER_SUFFIX: Record<string, string> = {
  Two: ' II',
  Three: ' III',
  Four: ' IV',
  Five: ' V',
};

export function hasSpiritWord(name: string): boolean {
  const lower = name.toLowerCase();
  return SPIRIT_WORDS.some((w) => lower.includes(w));
}

/** "Metadata/Items/Gems/SkillGemLightningArrowTwo" → "Lightning Arrow II". */
export function gemDisplayName(id: string): string {
  const last = id.slice(id.lastIndexOf('/') + 1);
  let name = last.replace(/^(SkillGem|SupportGem|Skill|Support)/, '');
  name = name.replace(/^Ascendancy/, '').replace(/Player$/, '');
  let suffix = '';
  const number = /(Two|Three|Four|Five)$/.exec(name);
  if (number) {
    suffix = NUMBER_SUFFIX[number[1]];
    name = name.slice(0, -number[1].length);
  }
  name = name
    .replace(/([a-z0-9])([A-Z])/g, '$1 $2')
    .replace(/([A-Z]+)([A-Z][a-z])/g, '$1 $2')
    .trim();
  return name ? name + suffix : last;
}

export function gemTypeFromName(name: string): GemType {
  if (hasSpiritWord(name)) return 'spirit';
  return name.toLowerCase().includes('support') ? 'support' : 'skill';
}

export function gemTypeFromId(id: string): GemType {
  const last = id.slice(id.lastIndexOf('/') + 1).toLowerCase();
  if (last.startsWith('support')) return 'support';
  if (last.startsWith('skill')) return hasSpiritWord(gemDisplayName(id)) ? 'spirit' : 'skill';
  return gemTypeFromName(gemDisplayName(id));
}

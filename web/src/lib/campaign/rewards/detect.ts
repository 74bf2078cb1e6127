// Turns reward lines of the log into the permanent rewards they prove.
import { areaGeneration, clientMessage, isRewardLine, lineTime, sceneLine } from '../log/grammar';
import { AREA_NAMES } from '../route/route';

/** What the detector remembers between lines and polls: the last scene and area. */
export interface LogScanContext {
  current: string;
  areaId: string | null;
}

export const newScanContext = (): LogScanContext => ({ current: '', areaId: null });

export const SP_BY_SCENE: Record<string, string> = {
  'Hunting Grounds': 'sp_crowbell',
  'Ogham Farmlands': 'sp_una_lute',
  Keth: 'sp_kabala',
  'Jungle Ruins': 'sp_silverfist',
  Aggorat: 'sp_heart',
  "Journey's End": 'sp_tujen',
  'Trial of the Ancestors': 'sp_hinekora',
  Wolvenhold: 'sp_int1_oswin',
  'The Khari Crossing': 'sp_int2_quest',
};
export const SP_ORDER = [
  'sp_crowbell',
  'sp_una_lute',
  'sp_kabala',
  'sp_shambrin',
  'sp_silverfist',
  'sp_heart',
  'sp_tujen',
  'sp_hinekora',
  'sp_int1_oswin',
  'sp_int2_quest',
  'sp_int3_yeti',
  'sp_int3_hooded',
];
export const SPIRIT_ORDER = ['spirit_mists', 'spirit_ignagduk', 'spirit_lythara'];
export const SP_BY_AREA: Record<string, string> = {
  G5_6: 'sp_a5_thrax',
  G5_4: 'sp_a5_armando',
  G6_5: 'sp_a6_oriana',
  G6_6_2: 'sp_a6_beast',
  G6_7: 'sp_a6_beast',
  G_Endgame_Town: 'sp_a6_beast',
};
/**
 * The two swaps trade a charm bonus for a flask bonus or back, so the kind of bonus does not say
 * which swap it was: the area does.
 */
export const SWAP_BY_AREA: Record<string, string> = {
  G2_6: 'choice_valley',
  G4_5_1: 'choice_abandoned',
};
export const LATE_ACTS: Record<string, { points: string[]; spirit?: string; life?: string }> = {
  G5_: {
    points: ['sp_a5_thrax', 'sp_a5_armando'],
    spirit: 'spirit_a5_skull',
    life: 'life_a5_vial',
  },
  G6_: { points: ['sp_a6_oriana', 'sp_a6_beast'] },
};

const SKILL_POINT = /passive skill points?|punt[oi] abilità passiva/i;
const NOT_SKILL_POINT = /weapon set|set di armi|atlas|atlante/i;
const RESISTANCE = /\+(\d+)%\s*\S+\s*\[Resistances\|([^\]]*)\]/i;
const ELEMENT: [RegExp, 'cold' | 'fire' | 'lightning'][] = [
  [/Cold Resistance|Resistenza al Freddo/i, 'cold'],
  [/Fire Resistance|Resistenza al Fuoco/i, 'fire'],
  [/Lightning Resistance|Resistenza al Fulmine/i, 'lightning'],
];
export const RES_REWARD = { cold: 'res_cold', fire: 'res_fire', lightning: 'res_lightning' };
export const TRIAL_BY_ELEMENT = {
  cold: 'choice_trial_tasalio',
  fire: 'choice_trial_ngamahu',
  lightning: 'choice_trial_tawhoa',
};
const ALL_ELEMENTAL =
  /to all Elemental Resistances|a tutte le \[Resistances\|Resistenze\] Elementali/i;
const SPIRIT = /\+(\d+)\s*\S+\s*\[Spirit\|/i;
const SPIRIT_40 = /\+40\s*\S+\s*\[Spirit\|/i;
const LIFE = /maximum Life|Vita massima/i;
const LIFE_20 = /\+20\s*\S+\s*(maximum Life|Vita massima)/i;
const LIFE_PERCENT = /%.*maximum Life|Vita massima aumentata/i;
const MANA_PERCENT = /%.*maximum Mana|Mana massimo aumentato/i;
const CHARM = /\[Charm\]|\[Charm\|/i;
const VENOM = /Stun Threshold|Ailment\s*Threshold|Mana Regeneration|Rigenerazione del Mana/i;
const FLASK = /Recovery.*Flask|Flask.*Recovery|Recupero.*\[Flask\|/i;
const ALL_ATTRIBUTES = /\+5\s*to\s*all\s*Attributes|\+5\s*a\s*tutti\s*gli\s*Attributi/i;
const ONE_ATTRIBUTE = /\+5\s*(?:\S+\s*|all')(?:\[Attributes\|)?(Strength|Dexterity|Intelligence)/i;
export const TRIAL_BY_ATTRIBUTE: Record<string, string> = {
  strength: 'choice_trial_ngamahu',
  dexterity: 'choice_trial_tawhoa',
  intelligence: 'choice_trial_tasalio',
};
const PILLARS =
  /Global Defences|Presence Area|Cooldown\s?Recovery|increased Experience|Esperienza ottenuta|Area della Presenza/i;

/**
 * The reward ids that the lines prove and that are not in `collected`, each once, in order of
 * proof. Lines dated before `since` (ms) prove nothing. Updates the context as it reads.
 */
export function detect(
  lines: readonly string[],
  since: number,
  collected: ReadonlySet<string>,
  context: LogScanContext,
): string[] {
  const proven: string[] = [];
  const has = (id: string) => collected.has(id) || proven.includes(id);
  const prove = (id: string | undefined) => {
    if (id && !has(id)) proven.push(id);
  };
  const firstOpen = (ids: readonly string[]) => ids.find((id) => !has(id));

  for (const line of lines) {
    const scene = sceneLine(line);
    if (scene) {
      context.current = scene.name;
      continue;
    }
    const area = areaGeneration(line);
    if (area) {
      context.areaId = area.areaId;
      continue;
    }
    if (!isRewardLine(line)) continue;
    if ((lineTime(line) ?? -Infinity) < since) continue;
    // What a swap takes away is announced too, and proves nothing.
    if (clientMessage(line)?.startsWith(': You have lost ')) continue;

    const skillPoint = SKILL_POINT.test(line) && !NOT_SKILL_POINT.test(line);
    const areaId = context.areaId ?? '';
    if (skillPoint && SP_BY_AREA[areaId]) {
      prove(SP_BY_AREA[areaId]);
      continue;
    }
    const late = LATE_ACTS[areaId.slice(0, 3)];
    if (late) {
      if (skillPoint) prove(firstOpen(late.points));
      else if (SPIRIT_40.test(line)) prove(late.spirit);
      else if (LIFE_PERCENT.test(line)) prove(late.life);
      continue;
    }
    const swap = SWAP_BY_AREA[areaId];
    if (swap && (CHARM.test(line) || FLASK.test(line))) {
      prove(swap);
      continue;
    }
    prove(classify(line, skillPoint, context, firstOpen));
  }
  return proven;
}

function classify(
  line: string,
  skillPoint: boolean,
  context: LogScanContext,
  firstOpen: (ids: readonly string[]) => string | undefined,
): string | undefined {
  const res = RESISTANCE.exec(line);
  const element = res && ELEMENT.find(([re]) => re.test(res[2]))?.[1];
  if (res && element) return Number(res[1]) >= 10 ? RES_REWARD[element] : TRIAL_BY_ELEMENT[element];
  if (ALL_ELEMENTAL.test(line)) return 'choice_seven_pillars';
  const spirit = SPIRIT.exec(line);
  if (spirit) return Number(spirit[1]) >= 40 ? 'spirit_lythara' : firstOpen(SPIRIT_ORDER);
  if (LIFE.test(line)) {
    if (LIFE_20.test(line)) return 'life_candlemass';
    if (LIFE_PERCENT.test(line)) return 'life_molten';
    return firstOpen(['life_candlemass', 'life_molten']);
  }
  if (MANA_PERCENT.test(line)) return 'mana_silent';
  if (CHARM.test(line)) return 'choice_valley';
  if (VENOM.test(line)) return 'choice_venom_vial';
  if (FLASK.test(line)) return 'choice_abandoned';
  if (ALL_ATTRIBUTES.test(line)) return 'choice_seven_pillars';
  const attribute = ONE_ATTRIBUTE.exec(line);
  if (attribute) return TRIAL_BY_ATTRIBUTE[attribute[1].toLowerCase()];
  if (PILLARS.test(line)) return 'choice_seven_pillars';
  if (skillPoint) {
    const byScene = SP_BY_SCENE[context.current];
    return byScene && firstOpen([byScene]) ? byScene : firstOpen(SP_ORDER);
  }
  return undefined;
}

/** The rewards proven by a character's reward lines from the host's scan (dated any time). */
export function fromHistory(rewardLines: readonly string[]): string[] {
  const lines: string[] = [];
  for (const line of rewardLines) {
    lines.push(line);
    const area = areaGeneration(line);
    if (area) lines.push(`[SCENE] Set Source [${AREA_NAMES[area.areaId] ?? area.areaId}]`);
  }
  return detect(lines, 0, new Set(), newScanContext());
}

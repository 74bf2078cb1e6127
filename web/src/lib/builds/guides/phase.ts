// Which phase of a guide matches where the character is in the campaign.
import type { GuidePhase } from './document';

export interface PhaseFacts {
  /** The character's record: its zones (or areas when it has none) and areas; null without one. */
  record: { zones: string[]; areas: string[] } | null;
  /** The session's current zone, used when there is no record. */
  sessionZone: string | null;
  /** The campaign guide's active zone as an act: its number, and whether it is an interlude. */
  guideAct: { number: number; interlude: boolean } | null;
  /** The act numbers of the campaign route. */
  acts: readonly number[];
}

export const isEndgameArea = (id: string) => id.startsWith('Map') || id === 'G_Endgame_Town';

export function phaseForAct(phases: readonly GuidePhase[], act: number): GuidePhase | null {
  const byId = (id: string) => phases.find((p) => p.id === id) ?? null;
  for (let n = act; n >= 1; n--) {
    const found = byId(`atto-${n}`) ?? (n === 5 ? byId('interludi') : null);
    if (found) return found;
  }
  return null;
}

export function phaseHere(phases: readonly GuidePhase[], facts: PhaseFacts): GuidePhase | null {
  if (!phases.length) return null;
  const history = facts.record
    ? facts.record.zones.length
      ? facts.record.zones
      : facts.record.areas
    : facts.sessionZone
      ? [facts.sessionZone]
      : [];
  if (history.some(isEndgameArea))
    return (
      phases.find((p) => p.id === 'mappe') ??
      phases.find((p) => p.id === 'prime-mappe') ??
      phases[phases.length - 1]
    );
  const last = facts.record?.areas.at(-1);
  const act = last ? /^G(\d+)_/.exec(last) : null;
  if (act && facts.acts.includes(Number(act[1]))) return phaseForAct(phases, Number(act[1]));
  if (facts.guideAct) {
    if (facts.guideAct.interlude) return phases.find((p) => p.id === 'interludi') ?? null;
    return phaseForAct(phases, facts.guideAct.number);
  }
  return null;
}

// The heads-up state computed from the campaign stores, in the interface language.
import { campaignGuide } from '../guide/guide.svelte';
import { campaignProgress } from '../guide/progress.svelte';
import { OBJECTIVES, actTitle, objectiveText, zonePlace, ALL_ACT_NAMES } from '../route/route';
import { sessionStats } from '../session/session-stats.svelte';
import { activeCharacter } from '../tracking/character.svelte';
import { campaignTimer } from '../tracking/timer.svelte';
import { unchartedAreas } from '../tracking/uncharted.svelte';
import type { CampaignHudState } from './hud';

export function campaignHudState(): CampaignHudState | null {
  const timer = {
    timerStartMs: campaignTimer.startMs,
    timerStopMs: campaignTimer.stopMs,
    timerRunning: campaignTimer.running,
  };
  const uncharted = unchartedAreas.current(activeCharacter.lastArea);
  if (uncharted) {
    const fallback = ALL_ACT_NAMES.get(uncharted.act) ?? `ACT ${uncharted.act}`;
    return {
      zone: uncharted.name,
      act: actTitle(uncharted.act, fallback),
      objective: '',
      ...timer,
    };
  }
  const zoneId = campaignGuide.activeZoneId;
  if (!zoneId) return null;
  if (campaignGuide.enabled && campaignGuide.complete) {
    const current = sessionStats.current?.current;
    const zone = current && current.name !== current.areaId ? current.name : '';
    return { zone, act: '', objective: '', ...timer };
  }
  const place = zonePlace(zoneId);
  if (!place || !place.zone) return null;
  const next = campaignProgress.peekNext();
  const objective = next ? objectiveText(next, OBJECTIVES.get(next)?.text ?? '') : '';
  return { zone: place.zone, act: place.act, objective, ...timer };
}

// The campaign's hot-key actions. The hot-key controller runs them only while the game or this
// program is in front (they are the gated actions), so they do not ask again here.
import { setHotkeyEffect } from '$lib/hotkeys/effects';
import { campaignProgress } from './guide/progress.svelte';
import { stopwatch, timerMode } from './session/stopwatch.svelte';
import { campaignTimer } from './tracking/timer.svelte';

export function installCampaignHotkeys(): void {
  setHotkeyEffect('toggleCampaignTimer', () => {
    if (timerMode.mode === 'manual') stopwatch.toggle();
    else campaignTimer.toggle();
  });
  setHotkeyEffect('campaignCompleteNext', () => {
    campaignProgress.completeNext();
  });
  setHotkeyEffect('campaignUndoLast', () => {
    campaignProgress.undoLast();
  });
}

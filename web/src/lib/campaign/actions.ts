// The campaign's hot-key actions, for the hot-key settings to bind. The gated ones act only while
// the game or this program is in front; a failed question counts as yes.
import { invoke } from '$lib/host';
import { toggleWidget } from '$lib/widget/widgets';
import { campaignProgress } from './guide/progress.svelte';
import { stopwatch, timerMode } from './session/stopwatch.svelte';
import { campaignTimer } from './tracking/timer.svelte';

async function inFront(): Promise<boolean> {
  try {
    return (await invoke<unknown>('game_or_app_in_front')) !== false;
  } catch {
    return true;
  }
}

export const campaignActions = {
  async toggleCampaignTimer(): Promise<void> {
    if (!(await inFront())) return;
    if (timerMode.mode === 'manual') stopwatch.toggle();
    else campaignTimer.toggle();
  },
  async campaignCompleteNext(): Promise<void> {
    if (await inFront()) campaignProgress.completeNext();
  },
  async campaignUndoLast(): Promise<void> {
    if (await inFront()) campaignProgress.undoLast();
  },
  async toggleCampaignHud(): Promise<void> {
    await toggleWidget('campaign-hud').catch(() => {});
  },
};

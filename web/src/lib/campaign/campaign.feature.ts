// The campaign subsystem on the main page: the log follow-up behind the page's seams, the
// campaign, rewards, timer and session tabs, the log banner and the heads-up widget.
import { setMainFeatures, features } from '$lib/main/features';
import { registerTabView } from '$lib/tabs/registry';
import { registerWidgetView } from '$lib/widget/views';
import { installCampaignHotkeys } from './actions';
import LogBanner from './follow/LogBanner.svelte';
import { logFollow } from './follow/follow.svelte';
import { followSettingsAndOnboarding, installSettingsLink } from './follow/settings-link.svelte';
import CampaignHudView from './hud/CampaignHudView.svelte';
import CampaignPanel from './panel/CampaignPanel.svelte';
import RewardsPanel from './rewards/RewardsPanel.svelte';
import SessionView from './session/SessionView.svelte';
import TimerView from './session/TimerView.svelte';

registerTabView('campaign', CampaignPanel);
registerTabView('rewards', RewardsPanel);
registerTabView('timer', TimerView);
registerTabView('session', SessionView);
registerWidgetView('campaign-hud', CampaignHudView);
installCampaignHotkeys();
installSettingsLink();

setMainFeatures({
  loadGameStores: () => void logFollow.loadGameStores(),
  startLogAutoDetect: (page) => {
    const stopLink = followSettingsAndOnboarding(page);
    const stopDetect = logFollow.startLogAutoDetect();
    return () => {
      stopDetect();
      stopLink();
    };
  },
  startRunningGameLogCheck: (page) => logFollow.startRunningGameLogCheck(page),
  pollLog: (page) => void logFollow.pollLog(page),
  publishCampaignHud: (page) => logFollow.publishCampaignHud(page),
  bannersBefore: [...features.bannersBefore, LogBanner],
});

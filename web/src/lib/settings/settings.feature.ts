// Installs the settings panel, the onboarding, the hot keys and the updater in the main page.
import '$lib/updater/banners.css';
import { setMainFeatures, features } from '$lib/main/features';
import { hotkeysOf } from '$lib/hotkeys/controller.svelte';
import TakenNotice from '$lib/hotkeys/TakenNotice.svelte';
import { onboardingOf } from '$lib/onboarding/onboarding.svelte';
import OnboardingView from '$lib/onboarding/OnboardingView.svelte';
import UpdateBanners from '$lib/updater/UpdateBanners.svelte';
import { updaterOf } from '$lib/updater/updater.svelte';
import { buildImportOf } from './buildImport.svelte';
import { loadLogFileState } from './logFile.svelte';
import SettingsView from './SettingsView.svelte';

setMainFeatures({
  settingsView: SettingsView,
  onboardingView: OnboardingView,
  loadHotkeys: (page) => hotkeysOf(page).load(),
  registerHotkeys: (page) => hotkeysOf(page).start(),
  unregisterHotkeys: (page) => {
    void hotkeysOf(page).dispose();
    onboardingOf(page).dispose();
  },
  onOverlayTrigger: (page) => hotkeysOf(page).onOverlayTrigger(),
  startOnboardingCheck: (page) => {
    void loadLogFileState();
    onboardingOf(page).startCheck();
  },
  checkForUpdates: (page) => updaterOf(page).backgroundTurn(),
  refreshBuildFiles: (page) => void buildImportOf(page).refreshBuildFiles(),
  importBuild: (page, text, path) => buildImportOf(page).importBuild(text, path),
  // The update bars come first of all the page's bars; the taken-keys notice comes last.
  bannersBefore: [UpdateBanners, ...features.bannersBefore],
  bannersAfter: [...features.bannersAfter, TakenNotice],
});

// The main page's seams for the feature subsystems. The page calls these at the points of its
// start-up sequence and lifetime; each defaults to doing nothing, and the owning subsystem
// installs its part with `setMainFeatures` from a `*.feature.ts` module (see registrations.ts).
import type { Component } from 'svelte';
import { m } from '$lib/paraglide/messages.js';
import type { MainPageState } from './page.svelte';
import { localBuildStore, type BuildStore } from './buildStore';
import type { BuildSubTab } from './buildView';
import { TRIGGERS_KEY } from './keys';
import { setOverlayHidden, toggleOverlayHidden } from '$lib/overlay/status.svelte';

type Cleanup = (() => void) | void;

export interface MainFeatures {
  /** Publishes the campaign heads-up state while the page lives. */
  publishCampaignHud(page: MainPageState): Cleanup;
  /** The per-game loading chain; waits for the game-mode check itself. */
  loadGameStores(page: MainPageState): void;
  refreshRemoteBuilds(page: MainPageState): void;
  startLogAutoDetect(page: MainPageState): Cleanup;
  startRunningGameLogCheck(page: MainPageState): Cleanup;
  loadHotkeys(page: MainPageState): void;
  loadPresence(page: MainPageState): void;
  startOnboardingCheck(page: MainPageState): void;
  refreshBuildFiles(page: MainPageState): void;
  registerHotkeys(page: MainPageState): void;
  unregisterHotkeys(page: MainPageState): void;
  pollLog(page: MainPageState): void;
  checkForUpdates(page: MainPageState): void;
  onOverlayTrigger(page: MainPageState): void;
  /** Imports a build text; sets the page's build error itself and answers whether it worked. */
  importBuild(page: MainPageState, text: string, path: string): Promise<boolean>;
  buildStore: BuildStore;
  /** The build view's sub-tab; the builds feature installs its own store. */
  buildSubTab: { current: BuildSubTab };
  /** Banners above and below the full-screen notice, in order; each gets the page. */
  bannersBefore: Component<{ page: MainPageState }>[];
  bannersAfter: Component<{ page: MainPageState }>[];
  /** The onboarding view while `page.onboardingShowing`. */
  onboardingView?: Component<{ page: MainPageState }>;
  /** The settings panel; the page has a small one of its own until this is set. */
  settingsView?: Component<{ page: MainPageState }>;
}

function readTriggerMode(): 'toggle' | 'hideOnly' {
  try {
    const value: unknown = JSON.parse(localStorage.getItem(TRIGGERS_KEY) ?? 'null');
    if (value && typeof value === 'object' && (value as { mode?: unknown }).mode === 'toggle')
      return 'toggle';
  } catch {
    // An unreadable setting is the default mode.
  }
  return 'hideOnly';
}

const nothing = () => {};

async function importBuildText(page: MainPageState, text: string, path: string): Promise<boolean> {
  let build;
  try {
    build = await features.buildStore.parseBuildText(text);
  } catch {
    page.buildError = m.build_import_not_build();
    return false;
  }
  page.adoptImportedBuild(build, path);
  return true;
}

export const defaultFeatures: MainFeatures = {
  publishCampaignHud: nothing,
  loadGameStores: nothing,
  refreshRemoteBuilds: nothing,
  startLogAutoDetect: nothing,
  startRunningGameLogCheck: nothing,
  loadHotkeys: nothing,
  loadPresence: nothing,
  startOnboardingCheck: nothing,
  refreshBuildFiles: nothing,
  registerHotkeys: nothing,
  unregisterHotkeys: nothing,
  pollLog: nothing,
  checkForUpdates: nothing,
  onOverlayTrigger() {
    const action = readTriggerMode() === 'toggle' ? toggleOverlayHidden() : setOverlayHidden(true);
    action.catch(() => {});
  },
  importBuild: importBuildText,
  buildStore: localBuildStore,
  buildSubTab: { current: 'build' },
  bannersBefore: [],
  bannersAfter: [],
};

export const features: MainFeatures = { ...defaultFeatures };

export function setMainFeatures(part: Partial<MainFeatures>): void {
  Object.assign(features, part);
}

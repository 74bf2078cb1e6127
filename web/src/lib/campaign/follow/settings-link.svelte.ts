// The log-file section of the settings and the onboarding's log-file step drive the same
// follow-up as the log poll: the settings adopt, pick and clear through it, and the automatic
// detection knows when the settings or the onboarding are looking for the file.
import type { MainPageState } from '$lib/main/page.svelte';
import { onboardingOf } from '$lib/onboarding/onboarding.svelte';
import { logFileControls, setLogFollowUp } from '$lib/settings/logFile.svelte';
import { setAutoDetect } from './detect';
import { logFollow } from './follow.svelte';

export function installSettingsLink(): void {
  setLogFollowUp({
    get path() {
      return logFollow.logPath;
    },
    get watching() {
      return logFollow.watcher !== null;
    },
    adoptLogFile: (path) => logFollow.adoptLogFile(path),
    markChosenByHand: () => {
      logFollow.chosenByHand = true;
    },
    clearByUser: () => void logFollow.clearLogFile(),
  });
  // The banner's Auto Detect is the settings section's, so its outcome shows there.
  setAutoDetect(() => logFileControls.autoDetectLogFile());
}

/** Keeps the follow-up's view of the settings and the onboarding current while the page lives. */
export function followSettingsAndOnboarding(page: MainPageState): () => void {
  return $effect.root(() => {
    $effect(() => {
      logFollow.detectionBusy = logFileControls.busy;
    });
    $effect(() => {
      logFollow.onboardingLogFileStep =
        page.onboardingShowing && onboardingOf(page).step === 'logFile';
    });
    $effect(() => {
      // A log found by the automatic detection answers an earlier "not found".
      if (logFollow.logPath) logFileControls.error = '';
    });
  });
}

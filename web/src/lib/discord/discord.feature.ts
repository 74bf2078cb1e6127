// Discord presence: the switch is read when the main page starts and shown in the settings.
import { sessionStats } from '$lib/campaign/session/session-stats.svelte';
import { setMainFeatures } from '$lib/main/features';
import { setPresenceToggle } from '$lib/settings/presence';
import { presenceStore, setPresenceEnabled } from './presence.svelte';

setMainFeatures({
  loadPresence() {
    presenceStore.load();
  },
});

setPresenceToggle({
  get available() {
    return presenceStore.available;
  },
  get enabled() {
    return presenceStore.enabled;
  },
  setEnabled(on: boolean) {
    void setPresenceEnabled(on, sessionStats.current);
  },
});

// Discord presence: the switch is read when the main page starts.
import { setMainFeatures } from '$lib/main/features';
import { presenceStore } from './presence.svelte';

setMainFeatures({
  loadPresence() {
    presenceStore.load();
  },
});

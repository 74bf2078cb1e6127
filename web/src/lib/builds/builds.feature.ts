// The builds subsystem on the main page: the build tab's view, the build store and the
// importer behind the page's and the settings' seams, the sub-tab, and the guide list.
import { setMainFeatures } from '$lib/main/features';
import { setBuildImporter } from '$lib/settings/buildImport.svelte';
import { registerTabView } from '$lib/tabs/registry';
import BuildsView from './BuildsView.svelte';
import { guideStore } from './guides/store.svelte';
import { parseBuildText } from './import';
import { buildStore } from './store';
import { buildSubTab } from './subtab.svelte';

registerTabView('build', BuildsView);
setBuildImporter({ parseBuildText: async (text) => (await parseBuildText(text)) as never });
guideStore.load();
guideStore.connect();

setMainFeatures({
  buildStore,
  buildSubTab,
  refreshRemoteBuilds: () => void guideStore.refresh(),
});

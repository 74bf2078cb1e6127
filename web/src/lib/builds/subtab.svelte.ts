// The build view's sub-tab: the overview, the passive tree or the calculations. Not kept
// across starts; a guide's tree opening switches it to `tree`.
import type { BuildSubTab } from '$lib/main/buildView';

export const SUB_TABS: readonly BuildSubTab[] = ['build', 'tree', 'calcs'];

class SubTabStore {
  #current = $state<BuildSubTab>('build');

  get current(): BuildSubTab {
    return this.#current;
  }
  set current(value: BuildSubTab) {
    if (SUB_TABS.includes(value)) this.#current = value;
  }
}

export const buildSubTab = new SubTabStore();

// The stash tab shows the search-string builder.
import { registerTabView } from '$lib/tabs/registry';
import RegexView from './RegexView.svelte';

registerTabView('stash', RegexView);

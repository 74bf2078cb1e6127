// The stash tab shows the search-string builder; its string is what the copy hot key copies.
import { setRegexSource } from '$lib/hotkeys/effects';
import { registerTabView } from '$lib/tabs/registry';
import RegexView from './RegexView.svelte';
import { regexBuilder } from './builder.svelte';

registerTabView('stash', RegexView);
setRegexSource(() => regexBuilder.result);

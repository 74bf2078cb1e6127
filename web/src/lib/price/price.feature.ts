// The price check is the main page's `price` tab.
import { registerTabView } from '$lib/tabs/registry';
import PriceView from './PriceView.svelte';

registerTabView('price', PriceView);

import type { Reroute } from '@sveltejs/kit';
import { stripLocaleSegment } from '$lib/i18n';

// /en/widget shows the widget route, /it the main page.
export const reroute: Reroute = ({ url }) => stripLocaleSegment(url.pathname);

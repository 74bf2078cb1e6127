// Host names that some catalogue texts spell out. Code that matches or opens these sites should
// take them from here so the texts and the behaviour name the same place.

const env = (import.meta.env ?? {}) as Record<string, string | undefined>;

/**
 * The build-paste service whose links the build import accepts (build setting
 * VITE_WICKMERE_PASTE_HOST: a host name, as it appears in its links).
 */
export const BUILD_PASTE_HOST = env.VITE_WICKMERE_PASTE_HOST || 'pastebuild.net';

/** The maker's web site, opened from the About section. */
export const MAKER_SITE_HOST = 'cinderwell.it';

// The addresses the About section, the updater and the build guides open (guide pages and gem
// icons live on the maker's site). Release builds may point them elsewhere with the build
// settings VITE_WICKMERE_SITE_URL, VITE_WICKMERE_PRODUCT_URL and VITE_WICKMERE_CREDITS_URL.

/** The maker's web site. */
export const MAKER_SITE_URL = env.VITE_WICKMERE_SITE_URL || `https://${MAKER_SITE_HOST}/`;

/** The product's download page, opened when an update can't be installed. */
export const PRODUCT_PAGE_URL =
  env.VITE_WICKMERE_PRODUCT_URL || `https://${MAKER_SITE_HOST}/wickmere/`;

/** The credits page: the program Wickmere grew from, its authors and its licence. */
export const CREDITS_PAGE_URL =
  env.VITE_WICKMERE_CREDITS_URL || `https://${MAKER_SITE_HOST}/wickmere/crediti/`;

// Discord presence: the program's Discord application and the invite its second button opens
// (build settings VITE_WICKMERE_DISCORD_CLIENT_ID and VITE_WICKMERE_DISCORD_INVITE_URL).

/** The Discord application whose name and image the presence shows (19 decimal digits). */
export const DISCORD_CLIENT_ID: string =
  env.VITE_WICKMERE_DISCORD_CLIENT_ID || '1322867544198709258';

/** The invite to the maker's community server. */
export const DISCORD_INVITE_URL: string =
  env.VITE_WICKMERE_DISCORD_INVITE_URL || 'https://discord.gg/cinderwell';

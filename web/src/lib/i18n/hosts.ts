// Host names that some catalogue texts spell out. Code that matches or opens these sites should
// take them from here so the texts and the behaviour name the same place.

/** The build-paste service whose links the build import accepts. */
export const BUILD_PASTE_HOST = 'pastebuild.net';

/** The maker's web site, opened from the About section. */
export const MAKER_SITE_HOST = 'cinderwell.it';

// Discord presence: the program's Discord application, and the two addresses its buttons open.
// Release builds may set them through the VITE_WICKMERE_DISCORD_* variables.
const env = import.meta.env ?? {};

/** The Discord application whose name and image the presence shows (19 decimal digits). */
export const DISCORD_CLIENT_ID: string =
  env.VITE_WICKMERE_DISCORD_CLIENT_ID || '1322867544198709258';

/** The maker's web site, opened by the presence's first button. */
export const MAKER_SITE_URL: string =
  env.VITE_WICKMERE_MAKER_SITE_URL || `https://${MAKER_SITE_HOST}`;

/** The invite to the maker's community server, opened by the presence's second button. */
export const DISCORD_INVITE_URL: string =
  env.VITE_WICKMERE_DISCORD_INVITE_URL || 'https://discord.gg/cinderwell';

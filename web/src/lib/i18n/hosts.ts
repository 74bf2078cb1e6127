// Host names that some catalogue texts spell out. Code that matches or opens these sites should
// take them from here so the texts and the behaviour name the same place.

/** The build-paste service whose links the build import accepts. */
export const BUILD_PASTE_HOST = 'pastebuild.net';

/** The maker's web site, opened from the About section. */
export const MAKER_SITE_HOST = 'cinderwell.it';

// Compiler options shared by the Vite plug-in and the stand-alone compile, so
// `npm run check` and the unit tests see the same generated code as the build.
//
// Resolution order: the cookie, then the language resolved earlier in this page
// load, then local storage (the web view does not keep cookies of our custom
// scheme across starts, so the choice is also kept under the cookie's name),
// then Italian.

/** @type {import('@inlang/paraglide-js').CompilerOptions} */
export const paraglideOptions = {
  project: './project.inlang',
  outdir: './src/lib/paraglide',
  strategy: ['cookie', 'globalVariable', 'localStorage', 'baseLocale'],
  cookieName: 'PARAGLIDE_LOCALE',
  cookieMaxAge: 34560000,
  localStorageKey: 'PARAGLIDE_LOCALE',
  emitReadme: false,
  // Declarations keep svelte-check from type-checking the generated JavaScript.
  emitTsDeclarations: true,
};

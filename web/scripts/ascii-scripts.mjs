// Writes the built scripts in ASCII alone. The web engine keeps a script's source in one byte a
// character when every character is ASCII, and in two for the whole file when a single one is
// not: the main chunk would cost twice its size for a handful of accented letters and quotes.
// esbuild escapes the characters of strings and templates itself (charset 'ascii'); what is
// left is in regular expression literals, where \uXXXX means the same character.

/**
 * Every character outside ASCII as a \uXXXX escape (characters beyond the Basic Multilingual
 * Plane as their two halves, which regular expressions, strings and identifiers all accept).
 * @param {string} code
 * @returns {string}
 */
export function escapeNonAscii(code) {
  return code.replace(
    /[^\x00-\x7f]/g,
    (c) => `\\u${c.charCodeAt(0).toString(16).padStart(4, '0')}`,
  );
}

/** @returns {import('vite').Plugin} */
export function asciiScripts() {
  return {
    name: 'wickmere-ascii-scripts',
    apply: 'build',
    enforce: 'post',
    generateBundle(_options, bundle) {
      for (const file of Object.values(bundle))
        if (file.type === 'chunk') file.code = escapeNonAscii(file.code);
    },
  };
}

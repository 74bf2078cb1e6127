// The waiting screen's ring, made at build time by scripts/waiting-ring.mjs.
declare module 'virtual:waiting-ring' {
  /** The turning ring: a CSS image value, an animated PNG at a `data:` address. */
  export const ringTurning: string;
  /** The ring standing at its first step, as a CSS image value. */
  export const ringStanding: string;
}

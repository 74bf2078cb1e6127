// The page's opacity while click-through is on.
export const CT_OPACITY_DEFAULT = 0.4;
export const CT_OPACITY_MIN = 0.05;
export const CT_OPACITY_MAX = 0.9;

/**
 * The stored opacity as the slider could have set it, or null when the text is no number (the
 * page then keeps its previous opacity). Clamping keeps a hand-edited value from making the page
 * invisible or from hiding that click-through is on.
 */
export function parseClickThroughOpacity(text: string | null): number | null {
  if (text === null || text.trim() === '') return null;
  const value = Number(text);
  if (!Number.isFinite(value)) return null;
  return Math.min(CT_OPACITY_MAX, Math.max(CT_OPACITY_MIN, value));
}

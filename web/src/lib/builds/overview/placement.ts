// Where the hover cards go: beside the pointer, flipped before they would leave the window.
export const ITEM_CARD_WIDTH = 248;
export const GEM_CARD_WIDTH = 188;

export interface Viewport {
  width: number;
  height: number;
}

export function itemCardPosition(x: number, y: number, view: Viewport): { x: number; y: number } {
  const height = Math.round(view.height * 0.6);
  let left = x + 14;
  let top = y - 6;
  if (left + ITEM_CARD_WIDTH > view.width - 4) left = x - ITEM_CARD_WIDTH - 14;
  if (top + height > view.height - 4) top = view.height - height - 6;
  return { x: Math.max(4, left), y: Math.max(4, top) };
}

export function gemCardPosition(
  x: number,
  y: number,
  view: Viewport,
  gem: { supports: number; linked: boolean; facts: boolean },
): { x: number; y: number } {
  const height = 46 + 16 * (gem.supports + (gem.linked ? 1 : 0) + (gem.facts ? 1 : 0));
  let left = x + 14;
  let top = y + 16;
  if (left + GEM_CARD_WIDTH > view.width - 4) left = x - GEM_CARD_WIDTH - 14;
  if (top + height > view.height - 4) top = y - height - 14;
  return { x: Math.max(4, left), y: Math.max(4, top) };
}

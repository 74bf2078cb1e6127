// The tree's view box in tree units: framing, zooming around a point, panning and picking.
import type { TreeNode } from './data';
import type { Box } from './model';
import { pickRadius } from './model';

export const INITIAL_BOX: Box = { x: -12600, y: -12400, width: 25200, height: 25000 };
export const ZOOM_STEP = 1.4;
export const WHEEL_STEP = 1.18;
export const MIN_WIDTH = 1200;
export const MAX_WIDTH = 60000;
export const CLICK_DISTANCE = 6;

export function frame(box: Box, margin: number): Box {
  const width = Math.max(box.width, 1500) + 2 * margin;
  const height = Math.max(box.height, 1500) + 2 * margin;
  const cx = box.x + box.width / 2;
  const cy = box.y + box.height / 2;
  return { x: cx - width / 2, y: cy - height / 2, width, height };
}

export function boundsBox(b: { minX: number; minY: number; maxX: number; maxY: number }): Box {
  return { x: b.minX, y: b.minY, width: b.maxX - b.minX, height: b.maxY - b.minY };
}

/** Tree units per screen pixel. */
export function unitsPerPixel(box: Box, pixelWidth: number, pixelHeight: number): number {
  if (!pixelWidth || !pixelHeight) return box.width / 600;
  return Math.max(box.width / pixelWidth, box.height / pixelHeight);
}

export function zoom(box: Box, factor: number, anchor?: { x: number; y: number }): Box {
  const width = Math.min(MAX_WIDTH, Math.max(MIN_WIDTH, box.width * factor));
  const ratio = width / box.width;
  const height = box.height * ratio;
  const a = anchor ?? { x: box.x + box.width / 2, y: box.y + box.height / 2 };
  return { x: a.x - (a.x - box.x) * ratio, y: a.y - (a.y - box.y) * ratio, width, height };
}

export function pan(box: Box, dx: number, dy: number, scale: number): Box {
  return { ...box, x: box.x - dx * scale, y: box.y - dy * scale };
}

/** A screen point (relative to the element) in tree units, as the SVG's own fitting places it. */
export function toTree(
  box: Box,
  px: number,
  py: number,
  pixelWidth: number,
  pixelHeight: number,
): { x: number; y: number } {
  const scale = unitsPerPixel(box, pixelWidth, pixelHeight);
  // preserveAspectRatio xMidYMid meet centres the box in the element.
  const offsetX = (pixelWidth * scale - box.width) / 2;
  const offsetY = (pixelHeight * scale - box.height) / 2;
  return { x: box.x - offsetX + px * scale, y: box.y - offsetY + py * scale };
}

/** The nearest drawn node within reach of a point, or null. */
export function pickNode(
  nodes: readonly { node: TreeNode }[],
  at: { x: number; y: number },
  scale: number,
): TreeNode | null {
  let best: TreeNode | null = null;
  let bestDistance = Infinity;
  for (const { node } of nodes) {
    const d = Math.hypot(node.x - at.x, node.y - at.y);
    if (d < bestDistance) {
      bestDistance = d;
      best = node;
    }
  }
  if (!best) return null;
  return bestDistance <= pickRadius(best.type) + Math.max(70, 12 * scale) ? best : null;
}

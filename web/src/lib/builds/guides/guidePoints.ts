// The guide card's tree line: the guide's points in the tree and the character's progress.
import type { PassiveTreeIndex, TreeNode } from '../tree/data';
import { isStart, resolveEntry } from '../tree/model';

export interface GuideProgress {
  total: number;
  got: number;
  /** The next notable or keystone to take, with its place among the points still to take. */
  next: { node: TreeNode; steps: number } | null;
}

export function guidePoints(
  index: PassiveTreeIndex,
  buildFile: Record<string, unknown>,
): TreeNode[] {
  const points: TreeNode[] = [];
  const seen = new Set<number>();
  for (const entry of Array.isArray(buildFile.passives) ? buildFile.passives : []) {
    const id = (entry as { id?: unknown })?.id;
    if (typeof id !== 'string' || !id) continue;
    const node = resolveEntry(index, id);
    if (!node || isStart(node) || node.asc || seen.has(node.hash)) continue;
    seen.add(node.hash);
    points.push(node);
  }
  return points;
}

export function guideProgress(
  index: PassiveTreeIndex,
  points: readonly TreeNode[],
  owned: readonly string[],
): GuideProgress {
  const ownedHashes = new Set<number>();
  for (const id of owned) {
    const node = resolveEntry(index, id);
    if (node) ownedHashes.add(node.hash);
  }
  const open = points.filter((p) => !ownedHashes.has(p.hash));
  const at = open.findIndex((p) => p.type === 'notable' || p.type === 'keystone');
  return {
    total: points.length,
    got: points.length - open.length,
    next: at < 0 ? null : { node: open[at], steps: at + 1 },
  };
}

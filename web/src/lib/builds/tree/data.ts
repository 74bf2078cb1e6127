// The passive tree data (/data/poe2-passive.json): checked when it arrives, indexed by hash
// and by string id, fetched once per page and shared by every view that needs it.
import { isRecord } from '../model';

export type NodeType =
  | 'small'
  | 'attribute'
  | 'notable'
  | 'keystone'
  | 'jewel'
  | 'class-start'
  | 'ascendancy-start'
  | 'option';

export interface TreeNode {
  hash: number;
  id: string;
  name: string;
  type: NodeType | string;
  x: number;
  y: number;
  stats?: string[];
  asc?: string;
  of?: number;
}

/** Two node hashes for a line; with a radius and a sweep flag for an arc. */
export type TreeEdge = [number, number] | [number, number, number, 0 | 1];

export interface TreeClass {
  name: string;
  start: number;
  ascendancies: string[];
}

export interface TreeData {
  source: string;
  treeVersion: string;
  bounds: { minX: number; minY: number; maxX: number; maxY: number };
  classes: TreeClass[];
  nodes: TreeNode[];
  edges: TreeEdge[];
}

export interface PassiveTreeIndex {
  data: TreeData;
  byHash: Map<number, TreeNode>;
  byId: Map<string, TreeNode>;
  /** Edges with both ends in the tree. */
  edges: TreeEdge[];
  /** Edges dropped because their second end is not in the tree. */
  droppedEdges: number;
  /** The version as the player reads it: "1_0" shows as "1.0". */
  version: string;
}

export class TreeFormatError extends Error {}

const finite = (v: unknown): v is number => typeof v === 'number' && Number.isFinite(v);
const whole = (v: unknown): v is number => Number.isSafeInteger(v);
const text = (v: unknown): v is string => typeof v === 'string';
const texts = (v: unknown) => Array.isArray(v) && v.every(text);

function checkNode(n: unknown, i: number): TreeNode {
  const ok =
    isRecord(n) &&
    whole(n.hash) &&
    text(n.id) &&
    text(n.name) &&
    text(n.type) &&
    finite(n.x) &&
    finite(n.y) &&
    (n.stats === undefined || texts(n.stats)) &&
    (n.asc === undefined || text(n.asc)) &&
    (n.of === undefined || whole(n.of));
  if (!ok) throw new TreeFormatError(`node ${i} is not a tree node`);
  return n as unknown as TreeNode;
}

function checkEdge(e: unknown, i: number): TreeEdge {
  const ok =
    Array.isArray(e) &&
    whole(e[0]) &&
    whole(e[1]) &&
    (e.length === 2 || (e.length === 4 && finite(e[2]) && e[2] > 0 && (e[3] === 0 || e[3] === 1)));
  if (!ok) throw new TreeFormatError(`edge ${i} is not a tree edge`);
  return e as TreeEdge;
}

/** Checks a parsed file against the tree format; throws `TreeFormatError` when it is not. */
export function readTreeData(value: unknown): TreeData {
  if (!isRecord(value)) throw new TreeFormatError('the tree file is not an object');
  const { source, treeVersion, bounds, classes, nodes, edges } = value;
  if (!text(source) || !text(treeVersion))
    throw new TreeFormatError('the tree file has no version');
  if (
    !isRecord(bounds) ||
    !finite(bounds.minX) ||
    !finite(bounds.minY) ||
    !finite(bounds.maxX) ||
    !finite(bounds.maxY)
  )
    throw new TreeFormatError('the tree file has no bounds');
  if (!Array.isArray(classes) || !Array.isArray(nodes) || !Array.isArray(edges))
    throw new TreeFormatError('the tree file lacks classes, nodes or edges');
  classes.forEach((c, i) => {
    if (!isRecord(c) || !text(c.name) || !whole(c.start) || !texts(c.ascendancies))
      throw new TreeFormatError(`class ${i} is not a tree class`);
  });
  return {
    source,
    treeVersion,
    bounds: bounds as TreeData['bounds'],
    classes: classes as TreeClass[],
    nodes: nodes.map(checkNode),
    edges: edges.map(checkEdge),
  };
}

export function indexTree(data: TreeData): PassiveTreeIndex {
  const byHash = new Map<number, TreeNode>();
  const byId = new Map<string, TreeNode>();
  for (const node of data.nodes) {
    byHash.set(node.hash, node);
    if (!byId.has(node.id)) byId.set(node.id, node);
  }
  const kept: TreeEdge[] = [];
  let dropped = 0;
  for (const edge of data.edges) {
    if (!byHash.has(edge[0])) continue;
    // An edge into nothing has nowhere to end its line.
    if (!byHash.has(edge[1])) dropped++;
    else kept.push(edge);
  }
  return {
    data,
    byHash,
    byId,
    edges: kept,
    droppedEdges: dropped,
    version: data.treeVersion.replace(/_/g, '.'),
  };
}

export const TREE_URL = '/data/poe2-passive.json';

let pending: Promise<PassiveTreeIndex> | null = null;

/** The tree, fetched once; a failed load is forgotten so that the next use tries again. */
export function loadPassiveTree(fetcher: typeof fetch = fetch): Promise<PassiveTreeIndex> {
  if (pending) return pending;
  const attempt = (async () => {
    const response = await fetcher(TREE_URL);
    if (!response.ok) throw new Error(`HTTP ${response.status}`);
    const index = indexTree(readTreeData(await response.json()));
    if (index.droppedEdges) console.warn('passive tree', `${index.droppedEdges} edges end nowhere`);
    return index;
  })();
  pending = attempt;
  attempt.catch(() => {
    if (pending === attempt) pending = null;
  });
  return attempt;
}

/** Forgets the loaded tree (tests). */
export function resetPassiveTree(): void {
  pending = null;
}

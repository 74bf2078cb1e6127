// What the passive tree view shows, worked out from its inputs alone: which points belong to
// the build, whether the character's progress is followed, what to draw with which marks,
// what to frame and what the status line says. The SVG view only draws this.
import { m } from '$lib/paraglide/messages.js';
import type { PassiveTreeIndex, TreeEdge, TreeNode } from './data';

export interface TreeInput {
  className: string;
  ascendancy: string;
  tree: { nodes: string[]; weaponSet1?: string[]; weaponSet2?: string[] } | null;
  /** The character's allocated passive ids; null when no character is known. */
  owned: string[] | null;
  ownerName: string | null;
}

export interface Box {
  x: number;
  y: number;
  width: number;
  height: number;
}

export interface DrawnNode {
  node: TreeNode;
  radius: number;
  classes: string;
}

export interface DrawnEdge {
  d: string;
  classes: string;
}

export type StatusPart = { text: string; legend?: 'got' | 'todo' | 'extra' | 'ws1' | 'ws2' };

export interface TreeModel {
  tracking: boolean;
  buildPoints: Set<number>;
  owned: Set<number>;
  todo: TreeNode[];
  next: TreeNode | null;
  total: number;
  got: number;
  extra: number;
  passivePoints: number;
  ascendancyPoints: number;
  missing: number;
  ascendancy: string | null;
  /** Every drawn node (what a click can pick). */
  nodes: DrawnNode[];
  /** The nodes with a mark of their own, drawn one by one. */
  marked: DrawnNode[];
  /** The unmarked nodes merged into one path per type, and the edges by their classes: a few
   * paths instead of thousands of elements keep panning light on a full-size tree. */
  plain: DrawnEdge[];
  edges: DrawnEdge[];
  framing: { box: Box; margin: number } | null;
  status: StatusPart[];
}

const RADII: Record<string, number> = {
  small: 26,
  attribute: 26,
  notable: 44,
  keystone: 64,
  jewel: 40,
  'class-start': 80,
  'ascendancy-start': 34,
};

export const nodeRadius = (type: string) => RADII[type] ?? 26;
/** Picking reach uses 25 for a type it does not know. */
export const pickRadius = (type: string) => RADII[type] ?? 25;

export const isStart = (n: TreeNode) => n.type === 'class-start' || n.type === 'ascendancy-start';
const isPlain = (n: TreeNode) => !isStart(n) && !n.asc;

/** "degli" before 8, 11, 80 and the rest that sound so; "dei" otherwise. */
export function italianArticle(count: number): string {
  const text = String(count);
  return text.startsWith('8') || count === 11 ? 'degli' : 'dei';
}

export function resolveEntry(index: PassiveTreeIndex, entry: string): TreeNode | undefined {
  const node = /^\d+$/.test(entry) ? index.byHash.get(Number(entry)) : index.byId.get(entry);
  if (node?.type === 'option' && node.of !== undefined) return index.byHash.get(node.of);
  return node;
}

const stem = (id: string) => id.replace(/[\d_]+$/, '');
const stems = new WeakMap<PassiveTreeIndex, Set<string>>();
function stemsOf(index: PassiveTreeIndex): Set<string> {
  let set = stems.get(index);
  if (!set) {
    set = new Set(index.data.nodes.map((n) => stem(n.id)));
    stems.set(index, set);
  }
  return set;
}

function boxOf(nodes: TreeNode[]): Box | null {
  if (!nodes.length) return null;
  let minX = Infinity;
  let minY = Infinity;
  let maxX = -Infinity;
  let maxY = -Infinity;
  for (const n of nodes) {
    minX = Math.min(minX, n.x);
    minY = Math.min(minY, n.y);
    maxX = Math.max(maxX, n.x);
    maxY = Math.max(maxY, n.y);
  }
  return { x: minX, y: minY, width: maxX - minX, height: maxY - minY };
}

function hashes(index: PassiveTreeIndex, entries: readonly string[] | undefined): Set<number> {
  const set = new Set<number>();
  for (const e of entries ?? []) {
    const node = resolveEntry(index, e);
    if (node) set.add(node.hash);
  }
  return set;
}

function edgePath(index: PassiveTreeIndex, edge: TreeEdge): string {
  const a = index.byHash.get(edge[0]) as TreeNode;
  const b = index.byHash.get(edge[1]) as TreeNode;
  if (edge.length === 4) return `M${a.x} ${a.y}A${edge[2]} ${edge[2]} 0 0 ${edge[3]} ${b.x} ${b.y}`;
  return `M${a.x} ${a.y}L${b.x} ${b.y}`;
}

export function computeTree(index: PassiveTreeIndex, input: TreeInput): TreeModel {
  const entries = input.tree?.nodes ?? [];
  const buildPoints = hashes(index, entries);
  const ws1 = hashes(index, input.tree?.weaponSet1);
  const ws2 = hashes(index, input.tree?.weaponSet2);
  const owned = hashes(index, input.owned ?? []);
  const ownedResolves = owned.size > 0;
  const tracking =
    input.owned !== null &&
    buildPoints.size > 0 &&
    (!ownedResolves || [...owned].some((h) => buildPoints.has(h)));
  const stringIds = entries.some((e) => !/^\d+$/.test(e));

  const todo: TreeNode[] = [];
  if (tracking && stringIds) {
    const seen = new Set<number>();
    for (const e of entries) {
      const node = resolveEntry(index, e);
      if (!node || !isPlain(node) || owned.has(node.hash) || seen.has(node.hash)) continue;
      seen.add(node.hash);
      todo.push(node);
    }
  }
  const next = todo[0] ?? null;

  const buildNodes = [...buildPoints].map((h) => index.byHash.get(h) as TreeNode);
  const plainBuild = buildNodes.filter(isPlain);
  const total = plainBuild.length;
  const got = plainBuild.filter((n) => owned.has(n.hash)).length;
  const extra = [...owned].filter((h) => {
    const n = index.byHash.get(h) as TreeNode;
    return isPlain(n) && !buildPoints.has(h);
  }).length;
  const ascendancyPoints = buildNodes.filter((n) => n.asc).length;

  let missing = entries.filter((e) => !resolveEntry(index, e)).length;
  if (tracking) {
    const known = stemsOf(index);
    missing += (input.owned ?? []).filter(
      (e) => !resolveEntry(index, e) && known.has(stem(e)),
    ).length;
  }

  let ascendancy: string | null = null;
  if (input.ascendancy && index.data.nodes.some((n) => n.asc === input.ascendancy))
    ascendancy = input.ascendancy;
  else if (ascendancyPoints) {
    const counts = new Map<string, number>();
    let best = 0;
    for (const n of buildNodes)
      if (n.asc) {
        const c = (counts.get(n.asc) ?? 0) + 1;
        counts.set(n.asc, c);
        if (c > best) {
          best = c;
          ascendancy = n.asc;
        }
      }
  }
  const shown = (n: TreeNode) => !n.asc || n.asc === ascendancy;

  const nodes: DrawnNode[] = [];
  for (const node of index.data.nodes) {
    if (node.type === 'option' || !shown(node)) continue;
    const on = buildPoints.has(node.hash);
    const classes = ['node', `t-${node.type}`];
    if (on) {
      classes.push('on');
      if (ws1.has(node.hash)) classes.push('ws1');
      if (ws2.has(node.hash)) classes.push('ws2');
    }
    if (tracking) {
      if (on && !owned.has(node.hash) && !isStart(node)) {
        classes.push('todo');
        if (node === next) classes.push('next');
      }
      if (!on && owned.has(node.hash) && !isStart(node)) classes.push('extra');
    }
    const radius = nodeRadius(node.type) * (node === next ? 1.8 : 1);
    nodes.push({ node, radius, classes: classes.join(' ') });
  }
  const marked: DrawnNode[] = [];
  const plainByType = new Map<string, string[]>();
  for (const drawn of nodes) {
    if (drawn.classes !== `node t-${drawn.node.type}`) {
      marked.push(drawn);
      continue;
    }
    let list = plainByType.get(drawn.classes);
    if (!list) plainByType.set(drawn.classes, (list = []));
    const { x, y } = drawn.node;
    const r = drawn.radius;
    list.push(`M${x - r} ${y}a${r} ${r} 0 1 0 ${2 * r} 0a${r} ${r} 0 1 0 ${-2 * r} 0`);
  }
  const plain = [...plainByType].map(([classes, d]) => ({ classes, d: d.join('') }));

  const groups = new Map<string, string[]>();
  for (const edge of index.edges) {
    const a = index.byHash.get(edge[0]) as TreeNode;
    if (!shown(a)) continue;
    const classes = ['edge'];
    if (buildPoints.has(edge[0]) && buildPoints.has(edge[1])) classes.push('on');
    if (tracking && owned.has(edge[0]) && owned.has(edge[1])) classes.push('got');
    const key = classes.join(' ');
    let list = groups.get(key);
    if (!list) groups.set(key, (list = []));
    list.push(edgePath(index, edge));
  }
  const edges = [...groups].map(([classes, paths]) => ({ classes, d: paths.join('') }));

  let framing: TreeModel['framing'] = null;
  const framed =
    tracking && stringIds
      ? [...[...owned].map((h) => index.byHash.get(h) as TreeNode), ...todo.slice(0, 10)]
      : buildNodes;
  const box = boxOf(framed.filter((n) => !n.asc));
  if (box) framing = { box, margin: 600 };
  else {
    const wanted = input.className.toLowerCase();
    const cls = index.data.classes.find((c) => c.name.toLowerCase() === wanted);
    const start = cls ? index.byHash.get(cls.start) : undefined;
    if (start) framing = { box: { x: start.x, y: start.y, width: 0, height: 0 }, margin: 3000 };
  }

  const model: TreeModel = {
    tracking,
    buildPoints,
    owned,
    todo,
    next,
    total,
    got,
    extra,
    passivePoints: total,
    ascendancyPoints,
    missing,
    ascendancy,
    nodes,
    marked,
    plain,
    edges,
    framing,
    status: [],
  };
  model.status = statusLine(index, input, model, ws1.size + ws2.size > 0);
  return model;
}

function missingText(count: number, version: string): StatusPart[] {
  if (count <= 0) return [];
  return [
    {
      text:
        count === 1
          ? m.tree_points_missing_one({ version })
          : m.tree_points_missing({ count: String(count), version }),
    },
  ];
}

function statusLine(
  index: PassiveTreeIndex,
  input: TreeInput,
  model: TreeModel,
  weaponSets: boolean,
): StatusPart[] {
  const version = index.version;
  if (model.tracking) {
    const parts: StatusPart[] = [
      {
        text: `${input.ownerName || 'Il personaggio'} ha ${model.got} ${italianArticle(model.total)} ${model.total} punti della build`,
      },
      { text: 'Presi', legend: 'got' },
      { text: 'Da prendere', legend: 'todo' },
    ];
    if (model.extra > 0)
      parts.push({ text: `Presi fuori dalla build (${model.extra})`, legend: 'extra' });
    return [...parts, ...missingText(model.missing, version)];
  }
  if (model.buildPoints.size > 0) {
    const parts: StatusPart[] = [
      {
        text: `${model.passivePoints} ${model.passivePoints === 1 ? m.tree_points_passive_one() : m.tree_points_passive()}`,
      },
    ];
    if (model.ascendancyPoints > 0 && model.ascendancy)
      parts.push({
        text: `${model.ascendancyPoints} ${(model.ascendancyPoints === 1 ? m.tree_points_asc_one : m.tree_points_asc)({ ascendancy: model.ascendancy })}`,
      });
    if (weaponSets)
      parts.push({ text: 'Weapon Set 1', legend: 'ws1' }, { text: 'Weapon Set 2', legend: 'ws2' });
    return [...parts, ...missingText(model.missing, version)];
  }
  if (input.tree)
    return [{ text: `Nessun punto di questa build si trova nell’albero della ${version}.` }];
  return [{ text: 'Reimporta la build per vedere i punti sull’albero.' }];
}

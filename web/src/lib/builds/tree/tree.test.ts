import { afterEach, describe, expect, it, vi } from 'vitest';
import { generateFullTree, generateTree } from '../../../../scripts/passive-tree.mjs';
import sample from '../../../../static/data/poe2-passive.json';
import { indexTree, loadPassiveTree, readTreeData, resetPassiveTree, type TreeData } from './data';
import { computeTree, italianArticle, type TreeInput } from './model';
import { MAX_WIDTH, MIN_WIDTH, frame, pickNode, zoom } from './viewbox';

afterEach(() => {
  resetPassiveTree();
  vi.restoreAllMocks();
});

const data = (): TreeData => readTreeData(structuredClone(sample));
const index = indexTree(data());
const byId = (id: string) => {
  const node = index.byId.get(id);
  if (!node) throw new Error(`no node ${id} in the sample`);
  return node;
};
const input = (over: Partial<TreeInput>): TreeInput => ({
  className: 'Ranger',
  ascendancy: '',
  tree: null,
  owned: null,
  ownerName: null,
  ...over,
});
const rangerPath = [
  'ranger_start',
  'ranger_dexterity_0_0',
  'ranger_attribute_0_1',
  'ranger_armour_0_2',
  'ranger_notable_0_4',
].filter((id) => index.byId.has(id));

describe('tree data', () => {
  it('ships a sample in the format with every node type, arcs, options and the guides’ classes', () => {
    const types = new Set(index.data.nodes.map((n) => n.type));
    expect([...types].sort()).toEqual([
      'ascendancy-start',
      'attribute',
      'class-start',
      'jewel',
      'keystone',
      'notable',
      'option',
      'small',
    ]);
    expect(index.data.edges.some((e) => e.length === 4)).toBe(true);
    expect(index.data.source).toMatch(/sample/i);
    expect(index.data.classes.map((c) => c.name)).toEqual(
      expect.arrayContaining(['Warrior', 'Druid', 'Ranger', 'Witch', 'Mercenary']),
    );
    expect(index.droppedEdges).toBe(0);
  });

  it.each<[string, (d: Record<string, unknown>) => void]>([
    ['no nodes', (d) => delete d.nodes],
    ['a node without a position', (d) => delete (d.nodes as Record<string, unknown>[])[0].x],
    ['an edge of three members', (d) => (d.edges as unknown[]).push([1, 2, 3])],
    ['an arc with a bad sweep', (d) => (d.edges as unknown[]).push([1, 2, 100, 2])],
    ['bounds in words', (d) => (d.bounds = 'wide')],
    ['a class without a start', (d) => delete (d.classes as Record<string, unknown>[])[0].start],
  ])('refuses a file with %s', (_name, damage) => {
    const d = structuredClone(sample) as unknown as Record<string, unknown>;
    damage(d);
    expect(() => readTreeData(d)).toThrow();
  });

  it('drops and counts an edge whose second end is missing, and skips one whose first end is', () => {
    const d = data();
    const first = d.nodes[0].hash;
    d.edges.push([first, 999_999], [999_998, first]);
    const tree = indexTree(d);
    expect(tree.droppedEdges).toBe(1);
    expect(tree.edges).toHaveLength(index.edges.length);
  });

  it('reports a failed load as HTTP and its status, and tries again at the next use', async () => {
    const fetcher = vi
      .fn()
      .mockResolvedValueOnce(new Response('gone', { status: 404 }))
      .mockResolvedValueOnce(Response.json(sample));
    await expect(loadPassiveTree(fetcher)).rejects.toThrow('HTTP 404');
    const loaded = await loadPassiveTree(fetcher);
    expect(loaded.data.nodes).toHaveLength(sample.nodes.length);
    expect(await loadPassiveTree(fetcher)).toBe(loaded);
    expect(fetcher).toHaveBeenCalledTimes(2);
  });
});

describe('tree model', () => {
  it('counts a hash missing from the tree and names the version', () => {
    const hashes = rangerPath.map((id) => String(byId(id).hash));
    const model = computeTree(index, input({ tree: { nodes: [...hashes, '424242'] } }));
    expect(model.tracking).toBe(false);
    expect(model.missing).toBe(1);
    expect(model.status.map((p) => p.text)).toContain('1 punto non c’è nell’albero della 0.4');
  });

  it('does not follow a character that took none of the build’s points but others, and frames the build', () => {
    const model = computeTree(
      index,
      input({ tree: { nodes: rangerPath }, owned: ['witch_start', 'witch_notable_0_4'] }),
    );
    expect(model.tracking).toBe(false);
    const xs = rangerPath.filter((id) => byId(id).type !== 'class-start').map((id) => byId(id).x);
    expect(model.framing?.margin).toBe(600);
    expect(model.framing?.box.x).toBe(Math.min(...rangerPath.map((id) => byId(id).x)));
    expect(xs.length).toBeGreaterThan(0);
  });

  it('follows a character with no passives: none taken, the first point next and drawn larger', () => {
    const model = computeTree(
      index,
      input({ tree: { nodes: rangerPath }, owned: [], ownerName: 'Vex' }),
    );
    expect(model.tracking).toBe(true);
    expect(model.got).toBe(0);
    const first = byId(rangerPath[1]);
    expect(model.next).toBe(first);
    const drawn = model.nodes.find((n) => n.node === first);
    expect(drawn?.radius).toBeCloseTo(26 * 1.8);
    expect(drawn?.classes).toContain('todo next');
    expect(model.status[0].text).toBe(`Vex ha 0 dei ${model.total} punti della build`);
  });

  it('marks taken points, points outside the build and its edges', () => {
    const owned = [rangerPath[0], rangerPath[1], rangerPath[2], 'ranger_life_1_0'];
    const model = computeTree(index, input({ tree: { nodes: rangerPath }, owned }));
    expect(model.tracking).toBe(true);
    expect(model.got).toBe(2);
    expect(model.extra).toBe(index.byId.has('ranger_life_1_0') ? 1 : 0);
    expect(model.edges.some((e) => e.classes === 'edge on got')).toBe(true);
  });

  it('draws the ascendancy with more points when the build names none', () => {
    const deadeye = index.data.nodes.filter(
      (n) => n.asc === 'Deadeye' && n.type !== 'ascendancy-start',
    );
    const pathfinder = index.data.nodes.filter(
      (n) => n.asc === 'Pathfinder' && n.type !== 'ascendancy-start',
    );
    const nodes = [...deadeye.slice(0, 1), ...pathfinder.slice(0, 3)].map((n) => n.id);
    const model = computeTree(index, input({ tree: { nodes } }));
    expect(model.ascendancy).toBe('Pathfinder');
    expect(model.nodes.some((n) => n.node.asc === 'Deadeye')).toBe(false);
    expect(model.nodes.some((n) => n.node.asc === 'Pathfinder')).toBe(true);
    expect(model.ascendancyPoints).toBe(4);
  });

  it('stands an option for the node whose choice it is', () => {
    const option = index.data.nodes.find((n) => n.type === 'option');
    const model = computeTree(index, input({ tree: { nodes: [option!.id] } }));
    expect([...model.buildPoints]).toEqual([option!.of]);
    expect(model.nodes.some((n) => n.node.type === 'option')).toBe(false);
  });

  it.each([
    [null, 'Reimporta la build per vedere i punti sull’albero.'],
    [{ nodes: ['nowhere'] }, 'Nessun punto di questa build si trova nell’albero della 0.4.'],
  ])('says so without points (%o)', (tree, text) => {
    expect(computeTree(index, input({ tree })).status).toEqual([{ text }]);
  });

  it.each([
    [8, 'degli'],
    [11, 'degli'],
    [18, 'dei'],
    [80, 'degli'],
    [1, 'dei'],
    [811, 'degli'],
  ])('the article before %d is %s', (count, article) => {
    expect(italianArticle(count)).toBe(article);
  });
});

describe('view box', () => {
  it('stops zooming in at 1200 tree units and out at 60000', () => {
    let box = frame({ x: 0, y: 0, width: 4000, height: 4000 }, 0);
    for (let i = 0; i < 30; i++) box = zoom(box, 1 / 1.4);
    expect(box.width).toBe(MIN_WIDTH);
    for (let i = 0; i < 30; i++) box = zoom(box, 1.4);
    expect(box.width).toBe(MAX_WIDTH);
  });

  it('keeps the anchor in place while zooming', () => {
    const box = { x: 0, y: 0, width: 10000, height: 8000 };
    const next = zoom(box, 0.5, { x: 2500, y: 2000 });
    expect((2500 - next.x) / next.width).toBeCloseTo(0.25);
    expect(next.height).toBeCloseTo(4000);
  });

  it('picks the nearest node within reach, and nothing far from every node', () => {
    const model = computeTree(index, input({}));
    const node = byId('ranger_notable_0_4');
    expect(pickNode(model.nodes, { x: node.x + 60, y: node.y }, 1)).toBe(node);
    expect(pickNode(model.nodes, { x: 1e6, y: 1e6 }, 1)).toBeNull();
  });
});

describe('full-size tree', () => {
  it('generates about the game’s size and draws only one ascendancy', () => {
    const full = indexTree(generateFullTree());
    expect(full.data.nodes.length).toBeGreaterThan(4500);
    const model = computeTree(full, input({ tree: { nodes: [] } }));
    expect(model.nodes.length).toBeLessThan(full.data.nodes.length);
    expect(generateTree().nodes).toHaveLength(sample.nodes.length);
  });
});

// Frame times of the passive tree while panning and zooming in the program's web view: a tree
// of the game's size (generated) against the small tree that ships, in the same run.
//   tools/with-display.sh bash -c 'cd e2e && node bench/tree.js'
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { App, cleanup, onboardedFolders, repo, waitFor } from '../lib/harness.js';
import { generateFullTree } from '../../web/scripts/passive-tree.mjs';

const FRAMES = Number(process.env.BENCH_FRAMES || 240);

const sample = JSON.parse(readFileSync(join(repo, 'web', 'static', 'data', 'poe2-passive.json'), 'utf8'));

// A build with points along the first class's first branches, as the view frames builds.
function buildFor(tree) {
  const nodes = tree.nodes.filter((n) => n.type !== 'option' && !n.asc).slice(0, 60).map((n) => String(n.hash));
  return {
    className: tree.classes[0].name,
    ascendClassName: '',
    level: 50,
    source: 'pob',
    skillSets: [],
    itemSets: [],
    activeSkillSet: 0,
    activeItemSet: 0,
    notes: '',
    importedAt: 1,
    passiveTrees: [{ title: 'Bench', nodes, weaponSet1: [], weaponSet2: [] }],
    activePassiveTree: 0,
  };
}

async function measure(tree) {
  const app = await App.start({ folders: onboardedFolders() });
  await app.browser.setTimeout({ script: 120_000 });
  await app.waitForSelector('.app-shell');
  await app.exec((build) => localStorage.setItem('TALLOWMARK_POB_BUILD_V1', build), JSON.stringify(buildFor(tree)));
  await app.browser.refresh();
  await app.waitForSelector('.app-shell');
  // The tree file is answered from here, before any view asks for it.
  await app.exec((text) => {
    const original = window.fetch;
    window.fetch = (input, init) =>
      String(input).endsWith('/data/poe2-passive.json')
        ? Promise.resolve(new Response(text, { headers: { 'content-type': 'application/json' } }))
        : original(input, init);
  }, JSON.stringify(tree));
  await waitFor(
    () =>
      app.exec(() => {
        const tab = document.querySelector('.view-tab[data-tab="build"]');
        if (!tab) {
          document.querySelector('.waiting-screen .btn-primary')?.click();
          return false;
        }
        tab.click();
        document.querySelector('.sub-tab[data-subtab="tree"]')?.click();
        return !!document.querySelector('.tree-view svg .node');
      }),
    { timeout: 30_000, what: 'the tree' },
  );
  const result = await app.browser.executeAsync((frames, done) => {
    const svg = document.querySelector('.tree-view svg');
    const rect = svg.getBoundingClientRect();
    let x = rect.left + rect.width / 2;
    const y = rect.top + rect.height / 2;
    const fire = (type, cx) =>
      svg.dispatchEvent(new PointerEvent(type, { bubbles: true, clientX: cx, clientY: y, pointerId: 7, button: 0, buttons: 1 }));
    const times = [];
    let last = 0;
    let n = 0;
    fire('pointerdown', x);
    const step = (t) => {
      if (last) times.push(t - last);
      last = t;
      n++;
      if (n % 40 < 20) {
        x += n % 80 < 40 ? 6 : -6;
        fire('pointermove', x);
      } else {
        svg.dispatchEvent(new WheelEvent('wheel', { bubbles: true, cancelable: true, clientX: x, clientY: y, deltaY: n % 80 < 60 ? -100 : 100 }));
      }
      if (n < frames) requestAnimationFrame(step);
      else {
        fire('pointerup', x);
        const s = times.slice().sort((a, b) => a - b);
        done({
          nodes:
            document.querySelectorAll('.tree-view circle.node').length +
            [...document.querySelectorAll('.tree-view path.node')].reduce(
              (sum, p) => sum + (p.getAttribute('d').match(/M/g) ?? []).length,
              0,
            ),
          median: s[Math.floor(s.length / 2)],
          p95: s[Math.floor(s.length * 0.95)],
          mean: times.reduce((a, b) => a + b, 0) / times.length,
        });
      }
    };
    requestAnimationFrame(step);
  }, FRAMES);
  await app.close();
  return result;
}

try {
  const small = await measure(sample);
  const full = await measure(generateFullTree());
  const f = (r) => `${r.nodes} nodes drawn: median ${r.median.toFixed(1)} ms, p95 ${r.p95.toFixed(1)} ms, mean ${r.mean.toFixed(1)} ms`;
  console.log(`tree pan/zoom frame time (${FRAMES} frames)`);
  console.log(`  sample tree (baseline): ${f(small)}`);
  console.log(`  full-size tree:         ${f(full)}`);
  console.log(`  ratio of means: ${(full.mean / small.mean).toFixed(2)}×, of p95: ${(full.p95 / small.p95).toFixed(2)}×`);
} finally {
  await cleanup();
}

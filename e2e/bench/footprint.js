// Measures the program against a bare WebKitGTK window (build-test/bench/bare_webview) in the same
// run: memory (PSS of every process each one runs, idle on its page, then with one and two
// widget windows open) and the page -> host -> page round trip of the `ipc` message handler.
// The bare window draws under the program's render policy (without compositing on a machine
// without a GPU, as the program does), showing a trivial page and then the program's own front
// end, so each figure of the program has both baselines beside it.
// The program and both bare windows are measured at the same moment: a page of a shared library
// counts in PSS as its size divided by the processes mapping it, so figures taken one after
// another on a busy machine move with whatever else runs meanwhile. The anonymous column (heap,
// script heap, stacks: what the processes allocated themselves) does not depend on sharing.
//   node bench/footprint.js        (under a display: tools/with-display.sh)
import { spawn } from 'node:child_process';
import {
  existsSync,
  mkdtempSync,
  readdirSync,
  readFileSync,
  statSync,
  writeFileSync,
} from 'node:fs';
import { createServer } from 'node:http';
import { extname, join, normalize } from 'node:path';
import { tmpdir } from 'node:os';
import { remote } from 'webdriverio';
import {
  App,
  cleanup,
  envFor,
  freePort,
  makeFolders,
  onboardedFolders,
  processesIn,
  repo,
  sleep,
  waitFor,
} from '../lib/harness.js';

const bare = process.env.BARE_WEBVIEW || join(repo, 'build-test', 'bench', 'bare_webview');
const SETTLE_MS = Number(process.env.BENCH_SETTLE_MS || 8000);
const CALLS = Number(process.env.BENCH_CALLS || 10_000);
const CHUNK = 100;

// PSS in kB of every process running with this folder set's HOME (the program or the bare
// window, their web and network processes), the WebDriver server left out, and so are the
// session and accessibility buses: a desktop runs them already, and here the first program on
// the display starts them for all the others. Also USS (private pages only) and anonymous memory.
function pss(folders) {
  let total = 0;
  let uss = 0;
  let anon = 0;
  const parts = [];
  for (const p of processesIn(folders)) {
    if (
      /(WebKitWebDriver|dbus-launch|dbus-daemon|at-spi-bus-launcher|at-spi2-registryd)$/.test(p.exe)
    )
      continue;
    try {
      const text = readFileSync(`/proc/${p.pid}/smaps_rollup`, 'utf8');
      const field = (name) =>
        Number(text.match(new RegExp(`^${name}:\\s+(\\d+) kB`, 'm'))?.[1] ?? 0);
      total += field('Pss');
      uss += field('Private_Clean') + field('Private_Dirty');
      anon += field('Anonymous');
      parts.push({ name: p.exe.split('/').pop(), pss: field('Pss'), anon: field('Anonymous') });
    } catch {}
  }
  return { total, uss, anon, parts };
}

const mb = (kb) => `${(kb / 1024).toFixed(1)} MB`;

// A WebDriver session on the bare window, started by WebKitWebDriver with the given arguments.
async function bareSession(folders, args) {
  const port = await freePort();
  const driver = spawn('/usr/bin/WebKitWebDriver', [`--port=${port}`, '--host=127.0.0.1'], {
    env: envFor(folders),
    stdio: 'ignore',
  });
  await waitFor(() => fetch(`http://127.0.0.1:${port}/status`).then((r) => r.ok), {
    what: 'WebKitWebDriver',
  });
  const browser = await remote({
    hostname: '127.0.0.1',
    port,
    path: '/',
    logLevel: 'silent',
    capabilities: {
      'webkitgtk:browserOptions': {
        binary: bare,
        args: ['--automation', ...args],
      },
    },
  });
  return {
    browser,
    async close() {
      await browser.deleteSession().catch(() => {});
      driver.kill('SIGTERM');
      for (const p of processesIn(folders)) {
        try {
          process.kill(p.pid, 'SIGTERM');
        } catch {}
      }
    },
  };
}

// Timed in chunks: performance.now() ticks in whole milliseconds in these pages.
function roundTrip(browser) {
  return browser.executeAsync(
    (calls, chunk, done) => {
      const body = JSON.stringify({
        cmd: 'store_get',
        args: { key: 'TALLOWMARK_BENCH_ABSENT_V1' },
      });
      (async () => {
        const means = [];
        const t0 = performance.now();
        for (let i = 0; i < calls; i += chunk) {
          const t = performance.now();
          for (let j = 0; j < chunk; j++) await window.webkit.messageHandlers.ipc.postMessage(body);
          means.push((performance.now() - t) / chunk);
        }
        means.sort((a, b) => a - b);
        done({
          mean: (performance.now() - t0) / calls,
          median: means[Math.floor(means.length / 2)],
        });
      })().catch((e) => done({ error: String(e) }));
    },
    CALLS,
    CHUNK,
  );
}

const page = join(mkdtempSync(join(tmpdir(), 'wickmere-bench-')), 'page.html');
writeFileSync(page, '<!doctype html><html><body><p>bare</p></body></html>');

// The front end's build on a loopback server, so that the bare window can show the same main
// page (its commands all answer null there).
const types = {
  '.html': 'text/html',
  '.js': 'text/javascript',
  '.css': 'text/css',
  '.json': 'application/json',
  '.woff2': 'font/woff2',
  '.woff': 'font/woff',
  '.webp': 'image/webp',
  '.png': 'image/png',
  '.svg': 'image/svg+xml',
};
const webBuild = join(repo, 'web', 'build');
const server = createServer((req, res) => {
  let file = join(webBuild, normalize(decodeURIComponent(new URL(req.url, 'http://x').pathname)));
  if (!file.startsWith(webBuild) || !existsSync(file) || statSync(file).isDirectory())
    file = join(webBuild, 'index.html');
  res.writeHead(200, {
    'content-type': types[extname(file)] || 'application/octet-stream',
  });
  res.end(readFileSync(file));
});
await new Promise((r) => server.listen(0, '127.0.0.1', r));
const mainPage = `http://127.0.0.1:${server.address().port}/`;

// The bare window's commands all answer null, so the front end opens on its first-start guide:
// it is walked through the guide and the waiting screen to the main page, as the program is.
async function toMainPage(browser) {
  const has = (selector) => browser.execute((q) => !!document.querySelector(q), selector);
  for (const selector of [
    '.onboarding-skip',
    '.onboarding-finish',
    '.waiting-screen .btn-primary',
  ]) {
    await waitFor(() => has(selector), { what: `${selector} in the bare window` });
    await browser.execute((q) => document.querySelector(q).click(), selector);
  }
  await waitFor(() => has('.view-tabs'), { what: 'the main page in the bare window' });
}

async function bareStart(args, url) {
  const folders = makeFolders();
  const s = await bareSession(folders, ['--ipc', '--program-render-policy', ...args, url]);
  await s.browser.url(url);
  if (url === mainPage) await toMainPage(s.browser);
  await s.browser.setTimeout({ script: 300_000 });
  return { s, folders };
}

async function bareRun(args, url) {
  const run = await bareStart(args, url);
  await sleep(SETTLE_MS);
  return { s: run.s, memory: pss(run.folders) };
}

try {
  // The program (a profile past the first-start guide, moved on from the waiting screen to the
  // main page) and both bare windows, running side by side while they are measured.
  const app = await App.start({ mode: 'target', folders: onboardedFolders() });
  await app.waitForSelector('.waiting-screen .btn-primary');
  await app.exec(() => document.querySelector('.waiting-screen .btn-primary').click());
  await app.waitForSelector('.view-tabs');
  const trivialRun = await bareStart([], `file://${page}`);
  const sameRun = await bareStart([], mainPage);
  await sleep(SETTLE_MS);
  const trivial = { s: trivialRun.s, memory: pss(trivialRun.folders) };
  const same = { s: sameRun.s, memory: pss(sameRun.folders) };
  const idle = pss(app.folders);
  await same.s.close();
  const bareRt = await roundTrip(trivial.s.browser);
  await trivial.s.close();
  // The engine's own floor for a further related view: a trivial page at the heads-up's size.
  const small1 = await bareRun(['--size', '380x190'], `file://${page}`);
  await small1.s.close();
  const small3 = await bareRun(
    ['--views', '3', '--related', '--size', '380x190'],
    `file://${page}`,
  );
  await small3.s.close();
  const three = await bareRun(['--views', '3', '--related'], mainPage);
  await three.s.close();
  await sleep(1000);

  // Then with one and two widgets, the bare windows closed.
  await sleep(SETTLE_MS);
  const alone = pss(app.folders);
  // The heads-up first, then a widget of a kind with an empty body (BENCH_EMPTY_FIRST=1 swaps them).
  const widgets = [
    { label: 'widget-campaign-hud', widget: 'campaign-hud' },
    { label: 'widget-second', widget: 'second' },
  ];
  if (process.env.BENCH_EMPTY_FIRST) widgets.reverse();
  await app.call('create_widget_window', widgets[0]);
  await sleep(SETTLE_MS);
  const one = pss(app.folders);
  await app.call('create_widget_window', widgets[1]);
  await sleep(SETTLE_MS);
  const two = pss(app.folders);
  // The round trips come after the memory figures: their garbage would count as a widget's.
  await app.switchToMain();
  await app.browser.setTimeout({ script: 300_000 });
  const rtMain = await roundTrip(app.browser);
  // The host's own share of the round trip: from a page of the program's origin that draws
  // nothing, so the page's own work does not count.
  await app.browser.url('wickmere://localhost/_app/version.json');
  const rtIdle = await roundTrip(app.browser);
  await app.close();

  for (const r of [bareRt, rtMain, rtIdle]) if (r.error) throw new Error(r.error);
  const b = trivial.memory.total;
  const m = same.memory.total;
  const row = (what, x, extra = '') =>
    console.log(
      `  ${what.padEnd(36)} PSS ${mb(x.total).padStart(9)}  USS ${mb(x.uss).padStart(9)}  anon ${mb(x.anon).padStart(9)}${extra}`,
    );
  const more = (x, base, n = 1) =>
    `   each +${mb((x.total - base.total) / n)} PSS, +${mb((x.uss - base.uss) / n)} USS, +${mb((x.anon - base.anon) / n)} anon`;
  const ratio = (x) =>
    `   ${(x.total / b).toFixed(2)}x / ${(x.total / m).toFixed(2)}x PSS, ${(x.uss / trivial.memory.uss).toFixed(2)}x / ${(x.uss / same.memory.uss).toFixed(2)}x USS`;
  const policy =
    existsSync('/dev/dri') && readdirSync('/dev/dri').some((n) => n.startsWith('renderD'))
      ? 'the engine default'
      : 'compositing off';
  console.log(
    `memory after ${SETTLE_MS} ms idle, all processes of each program, both drawing with ${policy}:`,
  );
  console.log('  measured side by side:');
  row('bare window, trivial page', trivial.memory);
  row('bare window, the main page', same.memory);
  row('program, main page', idle, `${ratio(idle)} (against the trivial / main-page bare window)`);
  for (const [what, x] of [
    ['bare, trivial', trivial.memory],
    ['bare, main page', same.memory],
    ['program', idle],
  ])
    console.log(
      `    ${what.padEnd(16)} ${x.parts
        .filter((p) => p.pss >= 2048)
        .map((p) => `${p.name} ${mb(p.pss)} (anon ${mb(p.anon)})`)
        .join(', ')}`,
    );
  console.log('  one after another:');
  row('bare, trivial 380x190, 1 view', small1.memory);
  row('bare, trivial 380x190, 3 related', small3.memory, more(small3.memory, small1.memory, 2));
  row('bare, main page, 3 related', three.memory, more(three.memory, same.memory, 2));
  row('program, main page, alone', alone);
  row(`program + ${widgets[0].widget}`, one, more(one, alone));
  row(`program + ${widgets[1].widget}`, two, more(two, one));
  const us = (r) =>
    `${(r.mean * 1000).toFixed(1)} us (median of chunks ${(r.median * 1000).toFixed(1)} us)`;
  console.log(`page -> host -> page round trip, ${CALLS} calls, per-call mean:`);
  console.log(`  bare ipc handler with reply        ${us(bareRt)}`);
  console.log(
    `  program, store_get, idle page      ${us(rtIdle)}   ${(rtIdle.mean / bareRt.mean).toFixed(2)}x`,
  );
  console.log(
    `  program, store_get, main page      ${us(rtMain)}   ${(rtMain.mean / bareRt.mean).toFixed(2)}x`,
  );
} finally {
  server.close();
  await cleanup();
}

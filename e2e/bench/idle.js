// Idle CPU of the real program against a bare WebKitGTK window showing the same content, in the
// same run: the waiting screen and the main page, each over BENCH_IDLE_SECONDS (default 60).
//   tools/with-display.sh bash -c 'cd e2e && npm run bench:idle'
// The content of the bare window is a snapshot of the program's page: its markup and style
// sheets, with the files they use taken from web/build, and no script: the waiting indicator is
// an animated image, which the engine steps in the bare window as in the program. CPU is the
// user and system time of every process of the program (host, web and network processes) or of
// the bare window; the X server's own is not counted. The bare window draws under the program's
// render policy (without compositing on a machine without a GPU). BENCH_COMPOSITING=0 runs both
// with WebKit's compositing mode off (WEBKIT_DISABLE_COMPOSITING_MODE=1) whatever the machine.
import { readFileSync, writeFileSync, mkdtempSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { pathToFileURL } from 'node:url';
import {
  App,
  cleanup,
  launch,
  makeFolders,
  onboardedFolders,
  processesIn,
  repo,
  sleep,
  waitFor,
  waitForWindow,
} from '../lib/harness.js';

const SECONDS = Number(process.env.BENCH_IDLE_SECONDS || 60);
const SETTLE_MS = 3000;
const bare = process.env.WICKMERE_BARE_WEBVIEW || join(repo, 'build-test', 'bench', 'bare_webview');
const webBuild = join(repo, 'web', 'build');
const compositingEnv =
  process.env.BENCH_COMPOSITING === '0' ? { WEBKIT_DISABLE_COMPOSITING_MODE: '1' } : {};
const TICKS = 100; // USER_HZ on Linux

// CPU ticks of every process of `folders` but the driver, by process.
function cpuTicks(folders) {
  const ticks = new Map();
  for (const p of processesIn(folders)) {
    if (p.exe.endsWith('WebKitWebDriver')) continue;
    try {
      const stat = readFileSync(`/proc/${p.pid}/stat`, 'utf8');
      const fields = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
      ticks.set(`${p.exe.split('/').pop()}:${p.pid}`, Number(fields[11]) + Number(fields[12]));
    } catch {
      // ended meanwhile
    }
  }
  return ticks;
}

// Percent of one core used by the processes of `folders` over SECONDS; with BENCH_VERBOSE, also
// by process kind (host, web process, network process).
async function idleCpu(folders, what) {
  await sleep(SETTLE_MS);
  const t0 = performance.now();
  const c0 = cpuTicks(folders);
  await sleep(SECONDS * 1000);
  const c1 = cpuTicks(folders);
  const s = (performance.now() - t0) / 1000;
  const parts = {};
  let total = 0;
  for (const [key, end] of c1) {
    const used = ((end - (c0.get(key) ?? 0)) / TICKS / s) * 100;
    const kind = key.split(':')[0];
    parts[kind] = (parts[kind] ?? 0) + used;
    total += used;
  }
  if (process.env.BENCH_VERBOSE)
    console.log(
      `  ${what}: ` +
        Object.entries(parts)
          .map(([k, v]) => `${k} ${v.toFixed(2)} %`)
          .join(', '),
    );
  return total;
}

// The page as it stands, as one HTML file that loads nothing but fonts and images of the build.
async function snapshot(app, name) {
  const html = await app.browser.executeAsync((done) => {
    const toFile = (url, base) => {
      const u = new URL(url, base);
      return u.protocol === 'wickmere:' ? `@BUILD@${u.pathname}` : url;
    };
    const rewrite = (css, base) =>
      css.replace(/url\((['"]?)([^'")]+)\1\)/g, (_, q, u) =>
        u.startsWith('data:') ? `url(${q}${u}${q})` : `url("${toFile(u, base)}")`,
      );
    // The sheets' own text: the engine's serialisation of parsed rules drops shorthands that
    // use variables.
    const sheets = [...document.styleSheets].map((sheet) =>
      sheet.href
        ? fetch(sheet.href)
            .then((r) => r.text())
            .then((t) => rewrite(t, sheet.href))
        : Promise.resolve(rewrite(sheet.ownerNode?.textContent ?? '', location.href)),
    );
    Promise.all(sheets).then(
      (texts) => {
        const root = document.documentElement.cloneNode(true);
        root.querySelectorAll('script, link, style').forEach((e) => e.remove());
        root
          .querySelectorAll('[src]')
          .forEach((e) => e.setAttribute('src', toFile(e.getAttribute('src'), location.href)));
        const style = document.createElement('style');
        style.textContent = texts.join('\n');
        root.querySelector('head').append(style);
        done('<!doctype html>\n' + root.outerHTML);
      },
      (e) => done(`error: ${e}`),
    );
  });
  if (html.startsWith('error:')) throw new Error(html);
  const dir = mkdtempSync(join(tmpdir(), 'wickmere-idle-'));
  const file = join(dir, `${name}.html`);
  writeFileSync(file, html.replaceAll('@BUILD@', pathToFileURL(webBuild).href));
  return file;
}

// The main page asks the host for the overlay status once a second, as the page must; this
// bare window does the same through its `ipc` handler, to tell that cost from the program's.
function withStatusPoll(file) {
  const polled = file.replace(/\.html$/, '-poll.html');
  const script = `<script>
    setInterval(async () => {
      const reply = await window.webkit.messageHandlers.ipc.postMessage(
        JSON.stringify({ cmd: 'get_overlay_status', args: {} }));
      JSON.parse(reply);
    }, 1000);
  </script>`;
  writeFileSync(polled, readFileSync(file, 'utf8').replace('</body>', `${script}</body>`));
  return polled;
}

async function bareIdle(file, what, args = []) {
  const folders = makeFolders();
  const proc = launch(folders, {
    program: bare,
    args: ['--program-render-policy', ...args, file],
    env: compositingEnv,
  });
  await waitForWindow(proc.pid, 'bare-webview');
  const cpu = await idleCpu(folders, what);
  proc.child.kill('SIGTERM');
  await proc.exited;
  return cpu;
}

const pct = (x) => `${x.toFixed(2)} %`;
const rows = [];
try {
  // A profile past the first-start guide opens on the waiting screen, as a returning player's.
  const app = await App.start({ folders: onboardedFolders(), env: compositingEnv });
  await app.waitForSelector('.waiting-screen .btn-primary');
  const waitingFile = await snapshot(app, 'waiting');
  const waiting = await idleCpu(app.folders, 'program, waiting screen');

  await app.exec(() => document.querySelector('.waiting-screen .btn-primary').click());
  await app.waitForSelector('.view-tabs');
  const mainFile = await snapshot(app, 'main');
  const main = await idleCpu(app.folders, 'program, main page');
  await app.close();

  rows.push([
    'waiting screen',
    waiting,
    await bareIdle(waitingFile, 'bare window, waiting screen'),
  ]);
  rows.push(['main page', main, await bareIdle(mainFile, 'bare window, main page')]);
  const polling = await bareIdle(withStatusPoll(mainFile), 'bare window polling', ['--ipc']);

  const mode = compositingEnv.WEBKIT_DISABLE_COMPOSITING_MODE ? 'compositing off' : 'default';
  console.log(`idle CPU over ${SECONDS} s, percent of one core (${mode}):`);
  for (const [what, program, baseline] of rows)
    console.log(
      `  ${what.padEnd(15)} program ${pct(program)}  bare window ${pct(baseline)}  ratio ${(program / Math.max(baseline, 0.01)).toFixed(1)}x`,
    );
  console.log(
    `  main page against a bare window that polls its handler once a second: ${pct(polling)}, ratio ${(main / Math.max(polling, 0.01)).toFixed(1)}x`,
  );
} finally {
  await cleanup();
}

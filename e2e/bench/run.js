// Measures the real program: the command round trip page -> host -> page against a promise
// round trip in the same page, the start-up time, and the bytes the front end loads.
//   npm run bench
import { App, cleanup, launch, makeFolders, waitForWindow } from '../lib/harness.js';

const CALLS = Number(process.env.BENCH_CALLS || 10_000);
const STARTS = Number(process.env.BENCH_STARTS || 10);

const median = (xs) => {
  const s = [...xs].sort((a, b) => a - b);
  return s[Math.floor(s.length / 2)];
};
const ms = (x) => `${x.toFixed(3)} ms`;

async function roundTrip() {
  const app = await App.start();
  await app.browser.setTimeout({ script: 300_000 });
  await app.waitForSelector('.app-shell').catch(() => {});
  const result = await app.browser.executeAsync((calls, done) => {
    const stats = (xs) => {
      const s = xs.slice().sort((a, b) => a - b);
      return { median: s[Math.floor(s.length / 2)], p99: s[Math.floor(s.length * 0.99)] };
    };
    const body = JSON.stringify({ cmd: 'store_get', args: { key: 'TALLOWMARK_BENCH_ABSENT_V1' } });
    (async () => {
      const ipc = [];
      for (let i = 0; i < calls; i++) {
        const t = performance.now();
        await window.webkit.messageHandlers.ipc.postMessage(body);
        ipc.push(performance.now() - t);
      }
      const base = [];
      for (let i = 0; i < calls; i++) {
        const t = performance.now();
        await Promise.resolve();
        base.push(performance.now() - t);
      }
      const entries = performance.getEntriesByType('resource');
      const nav = performance.getEntriesByType('navigation')[0];
      const size = (e) => e.decodedBodySize || e.encodedBodySize || e.transferSize || 0;
      done({
        ipc: stats(ipc),
        base: stats(base),
        resources: entries.length,
        bytes: entries.reduce((n, e) => n + size(e), 0) + (nav ? size(nav) : 0),
      });
    })().catch((e) => done({ error: String(e) }));
  }, CALLS);
  await app.close();
  return result;
}

async function startUp() {
  const shown = [];
  const mounted = [];
  for (let i = 0; i < STARTS; i++) {
    // A user's start: no automation, the program loads its own page; time to the mapped window.
    const folders = makeFolders();
    const t0 = performance.now();
    const proc = launch(folders);
    await waitForWindow(proc.pid);
    shown.push(performance.now() - t0);
    proc.child.kill('SIGTERM');
    await proc.exited;

    // Under automation the session navigates; time from the navigation to the mounted shell.
    const app = await App.start({ folders: makeFolders() });
    mounted.push(
      await app.browser.executeAsync((done) => {
        const check = () =>
          document.querySelector('.app-shell') ? done(performance.now()) : setTimeout(check, 5);
        check();
      }),
    );
    await app.close();
  }
  return { shown: median(shown), mounted: median(mounted) };
}

try {
  const rt = await roundTrip();
  if (rt.error) throw new Error(rt.error);
  console.log(`command round trip over ${CALLS} calls (store_get of an absent key):`);
  console.log(`  ipc      median ${ms(rt.ipc.median)}  p99 ${ms(rt.ipc.p99)}`);
  console.log(
    `  baseline median ${ms(rt.base.median)}  p99 ${ms(rt.base.p99)}  (await Promise.resolve())`,
  );
  console.log(`  ratio    median ${(rt.ipc.median / Math.max(rt.base.median, 1e-6)).toFixed(0)}x`);
  console.log(`front end loaded: ${rt.resources} resources + the document, ${rt.bytes} bytes`);
  const st = await startUp();
  console.log(`start-up, median of ${STARTS}:`);
  console.log(`  process start -> main window mapped: ${ms(st.shown)}`);
  console.log(`  navigation start -> .app-shell mounted: ${ms(st.mounted)}`);
} finally {
  await cleanup();
}

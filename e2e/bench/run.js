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

// performance.now() in the page ticks in whole milliseconds here, so single calls cannot be
// timed: the calls are timed in chunks and each chunk gives one per-call mean.
const CHUNK = 100;

async function roundTrip() {
  const app = await App.start();
  await app.browser.setTimeout({ script: 300_000 });
  await app.waitForSelector('.app-shell').catch(() => {});
  const result = await app.browser.executeAsync(
    (calls, chunk, done) => {
      const stats = (xs) => {
        const s = xs.slice().sort((a, b) => a - b);
        return { median: s[Math.floor(s.length / 2)], p99: s[Math.floor(s.length * 0.99)] };
      };
      const body = JSON.stringify({
        cmd: 'store_get',
        args: { key: 'TALLOWMARK_BENCH_ABSENT_V1' },
      });
      const timeChunks = async (one) => {
        const means = [];
        const t0 = performance.now();
        for (let i = 0; i < calls; i += chunk) {
          const t = performance.now();
          for (let j = 0; j < chunk; j++) await one();
          means.push((performance.now() - t) / chunk);
        }
        return { ...stats(means), mean: (performance.now() - t0) / calls };
      };
      (async () => {
        const ipc = await timeChunks(() => window.webkit.messageHandlers.ipc.postMessage(body));
        const base = await timeChunks(() => Promise.resolve());
        done({ ipc, base });
      })().catch((e) => done({ error: String(e) }));
    },
    CALLS,
    CHUNK,
  );
  result.bytes = await app.browser.executeAsync((done) => {
    // Resource timing has no entries for the program's own scheme, so the files the page uses
    // are collected from the document and fetched again to be counted.
    const urls = new Set([location.href]);
    for (const el of document.querySelectorAll('link[href], script[src], img[src]')) {
      urls.add(new URL(el.getAttribute('href') ?? el.getAttribute('src'), location.href).href);
    }
    const loaded = new Set();
    document.fonts.forEach((f) => {
      if (f.status === 'loaded')
        loaded.add(`${f.family.replace(/"/g, '')}|${f.weight}|${f.unicodeRange}`);
    });
    for (const sheet of document.styleSheets) {
      let rules = [];
      try {
        rules = [...sheet.cssRules];
      } catch {}
      for (const r of rules) {
        if (!(r instanceof CSSFontFaceRule)) continue;
        const key = `${r.style.getPropertyValue('font-family').replace(/["']/g, '').trim()}|${r.style.getPropertyValue('font-weight') || 'normal'}|${r.style.getPropertyValue('unicode-range') || 'U+0-10FFFF'}`;
        const url = r.style.getPropertyValue('src').match(/url\(["']?([^"')]+)/)?.[1];
        if (url && loaded.has(key)) urls.add(new URL(url, sheet.href ?? location.href).href);
      }
    }
    Promise.all(
      [...urls].map((u) =>
        fetch(u)
          .then((r) => r.arrayBuffer())
          .then((b) => b.byteLength),
      ),
    )
      .then((sizes) => done({ files: sizes.length, bytes: sizes.reduce((a, b) => a + b, 0) }))
      .catch((e) => done({ error: String(e) }));
  });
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
  console.log(
    `command round trip, ${CALLS} calls (store_get of an absent key), per-call means of chunks of ${CHUNK}:`,
  );
  console.log(
    `  ipc      median ${ms(rt.ipc.median)}  p99 ${ms(rt.ipc.p99)}  mean ${ms(rt.ipc.mean)}`,
  );
  console.log(
    `  baseline median ${ms(rt.base.median)}  p99 ${ms(rt.base.p99)}  mean ${ms(rt.base.mean)}  (await Promise.resolve())`,
  );
  console.log(`  ratio of means ${(rt.ipc.mean / Math.max(rt.base.mean, 1e-9)).toFixed(0)}x`);
  console.log(
    `front end used by the main page: ${rt.bytes.files} files, ${rt.bytes.bytes} bytes (document, preloads, style sheets, images, loaded fonts)`,
  );
  const st = await startUp();
  console.log(`start-up, median of ${STARTS}:`);
  console.log(`  process start -> main window mapped: ${ms(st.shown)}`);
  console.log(`  navigation start -> .app-shell mounted: ${ms(st.mounted)}`);
} finally {
  await cleanup();
}

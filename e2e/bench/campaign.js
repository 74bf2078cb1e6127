// Measures the campaign guide's log follow-up on the real program:
// - one poll that receives the full 2 MiB window of new lines: the page's own work against the
//   host's read_log_tail of the same window (both timed in the page, per poll);
// - the first scan of a large log (WICKMERE_BENCH_LOG_MB, 512 by default) from the start of the
//   scan to the guide placed, against the host's log_characters over the same file.
//   tools/with-display.sh bash -c 'cd e2e && node bench/campaign.js'
import {
  appendFileSync,
  mkdirSync,
  openSync,
  closeSync,
  statSync,
  writeFileSync,
  writeSync,
} from 'node:fs';
import { join } from 'node:path';
import { App, cleanup, makeFolders, settingsFile, waitFor } from '../lib/harness.js';

const LOG_MB = Number(process.env.WICKMERE_BENCH_LOG_MB || 512);
const POLLS = Number(process.env.BENCH_POLLS || 5);
const MIB = 1 << 20;
const EVERY = process.env.BENCH_DENSE ? 40 : 400;
const AREAS = [
  'G1_1',
  'G1_town',
  'G1_2',
  'G1_4',
  'G1_5',
  'G1_7',
  'G1_11',
  'G2_1',
  'G2_town',
  'G3_1',
];

const pad = (n) => String(n).padStart(2, '0');
const stamp = (d) =>
  `${d.getFullYear()}/${pad(d.getMonth() + 1)}/${pad(d.getDate())} ${pad(d.getHours())}:${pad(d.getMinutes())}:${pad(d.getSeconds())}`;

/**
 * About `bytes` of log in the mix of a played hour: mostly lines nothing reads, an area with its
 * scene and a passive every 400 lines, a level-up every 800 and a reward every 1600.
 * BENCH_DENSE=1 puts them ten times closer.
 */
function chunk(bytes, when) {
  const out = [];
  let size = 0;
  let i = 0;
  while (size < bytes) {
    const t = `${stamp(new Date(when + i * 1000))} ${1000 + i} 5f2a`;
    let line;
    switch (i % EVERY) {
      case 0:
        line = `${t} [DEBUG Client 812] Generating level ${1 + (i % 30)} area "${AREAS[((i / 40) % AREAS.length) | 0]}" with seed ${i}`;
        break;
      case 1:
        line = `${t} [INFO Client 812] [SCENE] Set Source [Clearfell]`;
        break;
      case 2:
        line =
          i % (2 * EVERY) === 2
            ? `${t} [INFO Client 812] : Bencher (Witch) is now level ${2 + (((i / EVERY) % 60) | 0)}`
            : `${t} [DEBUG Client 812] [RENDER] frame ${i} took 6.94 ms, shaders cached, streaming idle`;
        break;
      case 3:
        line =
          i % (4 * EVERY) === 3
            ? `${t} [INFO Client 812] : You have received 2 Passive Skill Points`
            : `${t} [DEBUG Client 812] [RENDER] frame ${i} took 6.94 ms, shaders cached, streaming idle`;
        break;
      case 4:
        line = `${t} [INFO Client 812] Successfully allocated passive skill id: node${i % 500}, name: x`;
        break;
      default:
        line = `${t} [DEBUG Client 812] [RENDER] frame ${i} took 6.94 ms, shaders cached, streaming idle`;
    }
    out.push(line);
    size += line.length + 1;
    i++;
  }
  return out.join('\n') + '\n';
}

function setLog(folders, log, offset) {
  mkdirSync(join(folders.config, 'com.cinderwell.wickmere'), { recursive: true });
  writeFileSync(
    settingsFile(folders),
    JSON.stringify({
      TALLOWMARK_POE2_LOG_FILE_PATH_V1: log,
      TALLOWMARK_POE2_LOG_WATCHER_V1: JSON.stringify({
        offset,
        setupTime: new Date(0).toISOString(),
      }),
    }),
  );
}

const entry = (app, name) =>
  app.exec((name) => {
    const e = performance.getEntriesByName(name).at(-1);
    return e ? { start: e.startTime, duration: e.duration } : null;
  }, name);
const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];

async function pollWindow() {
  const folders = makeFolders();
  const log = join(folders.root, 'Client.txt');
  writeFileSync(log, chunk(64 * 1024, Date.now()));
  setLog(folders, log, statSync(log).size);
  const app = await App.start({ folders });
  await app.waitForSelector('.app-shell');
  const page = [];
  const host = [];
  let last = null;
  for (let n = 0; n < POLLS; n++) {
    appendFileSync(log, chunk(3 * MIB, Date.now() + n * 1e7));
    const poll = await waitFor(
      async () => {
        const e = await entry(app, 'log-poll');
        return e && e.start !== last?.start ? e : null;
      },
      { timeout: 60_000, what: 'a poll of the new window' },
    );
    last = poll;
    const read = await entry(app, 'log-read');
    host.push(read.duration);
    page.push(poll.duration - read.duration);
  }
  await app.close();
  const p = median(page);
  const h = median(host);
  console.log(
    `poll of a 2 MiB window: page ${p.toFixed(1)} ms, host read ${h.toFixed(1)} ms, ratio ${(p / h).toFixed(2)}x (median of ${POLLS})`,
  );
}

async function firstScan() {
  const folders = makeFolders();
  const log = join(folders.root, 'Client.txt');
  const fd = openSync(log, 'w');
  const block = chunk(MIB, Date.now() - 86_400_000);
  for (let i = 0; i < LOG_MB; i++) writeSync(fd, block);
  closeSync(fd);
  setLog(folders, log, statSync(log).size);
  const app = await App.start({ folders });
  await app.browser.setTimeout({ script: 600_000 });
  const scan = await waitFor(() => entry(app, 'log-initial-scan'), {
    timeout: 600_000,
    what: 'the first scan',
  });
  const hostScan = await app.browser.executeAsync((path, done) => {
    const t = performance.now();
    window.webkit.messageHandlers.ipc
      .postMessage(JSON.stringify({ cmd: 'log_characters', args: { path } }))
      .then(
        () => done(performance.now() - t),
        () => done(-1),
      );
  }, log);
  await app.close();
  console.log(
    `first scan of a ${LOG_MB} MiB log: ${scan.duration.toFixed(0)} ms to the guide placed, log_characters alone ${hostScan.toFixed(0)} ms, ratio ${(scan.duration / hostScan).toFixed(2)}x`,
  );
}

try {
  await pollWindow();
  await firstScan();
} finally {
  await cleanup();
}

// Measures the character scan through the page on the real program: the main page's
// log_characters over a large log (WICKMERE_BENCH_LOG_MB, 1024 by default), from the call to
// the decoded answer, against `wc -l` of the same file. Medians of BENCH_RUNS (5), the two
// taken in turn, after one warm-up of each so that both read the file from memory.
//   tools/with-display.sh bash -c 'cd e2e && node bench/scan.js'
import { spawnSync } from 'node:child_process';
import { closeSync, openSync, writeSync } from 'node:fs';
import { join } from 'node:path';
import { App, cleanup, onboardedFolders } from '../lib/harness.js';

const LOG_MB = Number(process.env.WICKMERE_BENCH_LOG_MB || 1024);
const RUNS = Number(process.env.BENCH_RUNS || 5);
const MIB = 1 << 20;
const NAMES = ['Aria', 'Bram', 'Cid'];

const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];

// One MiB of log in the mix of a played hour: mostly the engine's chatter, and now and then a
// login, an area, a level-up, a reward or a passive for one of a few characters.
function block() {
  const noise = [
    '[INFO Client 2932] [SHADER] Delay: ON, ms: 23',
    '[DEBUG Client 2932] [ENGINE] Init graphics subsystem with device 0',
    '[INFO Client 2932] [SOUND] Loading bank Audio/Sound Effects/Monsters/Act1.bank',
    '[DEBUG Client 2932] Got Instance Details from login server',
    '[INFO Client 2932] [TEXTURE] Streaming mip level 3 for Art/Textures/Environment/grass_01.dds',
    '[DEBUG Client 2932] [STORAGE] Bundle Art/Models/Terrain/Forest.bundle opened in 3 ms',
    '[INFO Client 2932] [SCENE] Set Source [Clearfell Encampment]',
    '[INFO Client 2932] [WINDOW] Gained focus',
    '[DEBUG Client 2932] [NETWORK] Ping 42 ms, jitter 3 ms',
    '[INFO Client 2932] #Trader: WTB Exalted Orb for 3 Divine, pm me',
  ];
  let seed = 7;
  const rand = (n) => {
    seed = (seed * 1103515245 + 12345) % 2147483648;
    return seed % n;
  };
  const lines = [];
  let size = 0;
  for (let n = 0; size < MIB; n++) {
    const s = n >> 4;
    const t = `2025/03/${String(1 + (((s / 86400) | 0) % 28)).padStart(2, '0')} ${String(((s / 3600) | 0) % 24).padStart(2, '0')}:${String(((s / 60) | 0) % 60).padStart(2, '0')}:${String(s % 60).padStart(2, '0')} ${n} 9f8e7d6c `;
    const pick = rand(10000);
    let body;
    if (pick < 2)
      body = `[INFO Client 2932] : ${NAMES[rand(3)]} (Monk) is now level ${2 + rand(60)}`;
    else if (pick < 4)
      body = `[DEBUG Client 2932] Generating level ${1 + rand(60)} area "G${1 + rand(3)}_${1 + rand(9)}" with seed ${rand(1e6)}`;
    else if (pick < 5) body = '[INFO Client 2932] : You have received 2 Passive Skill Points.';
    else if (pick < 6)
      body = `[DEBUG Client 2932] Successfully allocated passive skill id: node${rand(900)}, name: Some Node`;
    else if (pick < 7) body = '[INFO Client 2932] Async connecting to eu1.login.example:6112';
    else body = noise[rand(noise.length)];
    const line = t + body + '\n';
    lines.push(line);
    size += line.length;
  }
  return { text: lines.join(''), lines: lines.length };
}

function wcLines(log) {
  const t = performance.now();
  const r = spawnSync('wc', ['-l', log], { encoding: 'utf8' });
  const ms = performance.now() - t;
  if (r.status !== 0) throw new Error(`wc -l failed: ${r.stderr}`);
  return { ms, lines: Number(r.stdout.trim().split(/\s+/)[0]) };
}

// The call as the page makes it: posted, answered, and its answer decoded.
const pageScan = (app, log) =>
  app.browser.executeAsync((path, done) => {
    const t = performance.now();
    window.webkit.messageHandlers.ipc
      .postMessage(JSON.stringify({ cmd: 'log_characters', args: { path } }))
      .then(
        (text) => {
          const answer = JSON.parse(text);
          const ms = performance.now() - t;
          done(answer.ok ? { ms, names: answer.ok.map((c) => c.name) } : { error: answer.error });
        },
        (e) => done({ error: String(e) }),
      );
  }, log);

try {
  const folders = onboardedFolders();
  const log = join(folders.root, 'Client.txt');
  const { text, lines } = block();
  const fd = openSync(log, 'w');
  for (let i = 0; i < LOG_MB; i++) writeSync(fd, text);
  closeSync(fd);

  const app = await App.start({ folders });
  await app.browser.setTimeout({ script: 600_000 });
  // The main page, past the waiting screen, is where the scan is called from.
  await app.waitForSelector('.waiting-screen .btn-primary');
  await app.exec(() => document.querySelector('.waiting-screen .btn-primary').click());
  await app.waitForSelector('.view-tabs');
  if (await app.exec(() => !!document.querySelector('.onboarding-nav')))
    throw new Error('the program shows the first-start guide, not the main page');

  const wc = [];
  const scan = [];
  for (let i = 0; i <= RUNS; i++) {
    const w = wcLines(log);
    if (w.lines !== lines * LOG_MB)
      throw new Error(`wc -l counted ${w.lines} lines, not ${lines * LOG_MB}`);
    const s = await pageScan(app, log);
    if (s.error) throw new Error(`log_characters failed: ${s.error}`);
    if ([...s.names].sort().join() !== NAMES.join())
      throw new Error(`log_characters found ${s.names.join(', ') || 'no one'}`);
    if (i === 0) continue; // the warm-up
    wc.push(w.ms);
    scan.push(s.ms);
  }
  await app.close();
  const w = median(wc);
  const s = median(scan);
  console.log(
    `scan of a ${LOG_MB} MiB log through the page: log_characters ${s.toFixed(0)} ms, wc -l ${w.toFixed(0)} ms, ratio ${(s / w).toFixed(2)}x (goal: at most 1.2x; median of ${RUNS})`,
  );
} finally {
  await cleanup();
}

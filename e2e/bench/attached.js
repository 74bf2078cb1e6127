// The whole program's idle CPU: every process of it (the host, its web and network processes)
// over a quiet minute with the fake game up and attached, against the same minute with no game
// (the waiting screen then searches for the game's window every second). Both start from a
// profile past the first-start guide, and each checks it is where it measures before it does.
//   npm run bench:attached    BENCH_IDLE_SECONDS sets the minute's length (60)
import { readFileSync } from 'node:fs';
import { App, cleanup, onboardedFolders, processesIn, sleep, waitFor } from '../lib/harness.js';
import { makePrefix, startFakeGame } from '../lib/fake-game.js';

const SECONDS = Number(process.env.BENCH_IDLE_SECONDS || 60);
const TICKS = 100; // clock ticks a second of /proc/<pid>/stat

function cpuTicks(folders) {
  let total = 0;
  for (const { pid, exe } of processesIn(folders)) {
    if (exe.endsWith('WebKitWebDriver')) continue; // the harness's, not the program's
    try {
      // utime and stime, fields 14 and 15, after the command name in parentheses.
      const stat = readFileSync(`/proc/${pid}/stat`, 'utf8');
      const fields = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
      total += Number(fields[11]) + Number(fields[12]);
    } catch {
      // ended meanwhile
    }
  }
  return total;
}

async function idleCpu(withGame) {
  const folders = onboardedFolders();
  const game = withGame ? await startFakeGame(makePrefix(folders).prefix) : null;
  try {
    const app = await App.start({ folders });
    if (withGame) {
      await waitFor(async () => (await app.call('get_overlay_status')).attached, {
        timeout: 30_000,
        what: 'the program to attach to the fake game',
      });
    } else {
      await app.waitForSelector('.waiting-screen');
    }
    await sleep(3000); // start-up's own work done
    const before = cpuTicks(folders);
    await sleep(SECONDS * 1000);
    const used = (cpuTicks(folders) - before) / TICKS;
    // Still where it was measured: a page that moved on measured something else.
    if (withGame) {
      if (!(await app.call('get_overlay_status')).attached) throw new Error('detached while measured');
    } else if (!(await app.exec(() => !!document.querySelector('.waiting-screen')))) {
      throw new Error('left the waiting screen while measured');
    }
    await app.close();
    return used;
  } finally {
    await game?.close();
  }
}

try {
  const attached = await idleCpu(true);
  const waiting = await idleCpu(false);
  const pct = (s) => `${((s / SECONDS) * 100).toFixed(3)} % of one core`;
  console.log(`whole program idle, ${SECONDS} s:`);
  console.log(`  fake game attached: ${attached.toFixed(2)} s CPU (${pct(attached)})`);
  console.log(`  no game (searching each second): ${waiting.toFixed(2)} s CPU (${pct(waiting)})`);
  console.log(`  ratio attached / waiting: ${(attached / Math.max(waiting, 1 / TICKS)).toFixed(2)}`);
} finally {
  await cleanup();
}

// The whole program's idle CPU: every process of it (the host, its web and network processes)
// over a quiet minute with the fake game up and attached, against the same minute with no game
// (the page then searches for the game's window every second).
//   npm run bench:attached    BENCH_IDLE_SECONDS sets the minute's length (60)
import { readFileSync } from 'node:fs';
import { cleanup, launch, makeFolders, processesIn, sleep, waitForWindow } from '../lib/harness.js';
import { makePrefix, startFakeGame } from '../lib/fake-game.js';

const SECONDS = Number(process.env.BENCH_IDLE_SECONDS || 60);
const TICKS = 100; // clock ticks a second of /proc/<pid>/stat

function cpuTicks(folders) {
  let total = 0;
  for (const { pid } of processesIn(folders)) {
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
  const folders = makeFolders();
  const game = withGame ? await startFakeGame(makePrefix(folders).prefix) : null;
  try {
    const proc = launch(folders);
    await waitForWindow(proc.pid);
    await sleep(5000); // start-up done, and the first polls have attached
    const before = cpuTicks(folders);
    await sleep(SECONDS * 1000);
    const used = (cpuTicks(folders) - before) / TICKS;
    proc.child.kill('SIGTERM');
    await proc.exited;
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

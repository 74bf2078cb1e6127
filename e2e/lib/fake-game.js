// The fake game (build-test/fake_game) as the compatibility layer shows a game in /proc: the loader's
// name first, then the Windows program; and a prefix with the game's folder and its log.
import { spawn } from 'node:child_process';
import { mkdirSync, symlinkSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { repo, waitFor } from './harness.js';

const fakeGameBinary = join(repo, 'build-test', 'fake_game');
const GAME_FOLDER = ['Program Files (x86)', 'Grinding Gear Games', 'Path of Exile 2'];
const GAME_EXE = `C:\\${GAME_FOLDER.join('\\')}\\PathOfExile_x64.exe`;

export function makePrefix(folders) {
  const prefix = join(folders.root, 'pfx');
  const game = join(prefix, 'drive_c', ...GAME_FOLDER);
  mkdirSync(join(game, 'logs'), { recursive: true });
  mkdirSync(join(prefix, 'dosdevices'), { recursive: true });
  symlinkSync('../drive_c', join(prefix, 'dosdevices', 'c:'));
  writeFileSync(join(game, 'logs', 'Client.txt'), '2026/12/31 00:00:00 start\n');
  return { prefix, log: join(prefix, 'dosdevices', 'c:', ...GAME_FOLDER, 'logs', 'Client.txt') };
}

export async function startFakeGame(prefix) {
  const child = spawn(fakeGameBinary, [GAME_EXE], {
    argv0: '/usr/bin/wine64-preloader',
    env: { ...process.env, WINEPREFIX: prefix },
    stdio: ['pipe', 'pipe', 'inherit'],
  });
  let out = '';
  child.stdout.on('data', (d) => (out += d));
  try {
    await waitFor(() => out.includes('mapped '), { what: 'the fake game window' });
  } catch (e) {
    child.kill('SIGKILL');
    throw e;
  }
  return {
    pid: child.pid,
    window: Number(out.match(/mapped (\d+)/)[1]),
    async close() {
      if (child.exitCode !== null || child.signalCode !== null) return;
      const ended = new Promise((r) => child.on('exit', r));
      child.kill('SIGTERM');
      await ended;
    },
  };
}

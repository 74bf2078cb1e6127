// Ending the program from outside: the signals of a logout or of Ctrl+C quit it as closing the
// main window does, and what the page stored just before is still there at the next start.
import { test, after } from 'node:test';
import assert from 'node:assert/strict';
import { App, cleanup, exitOf, launch, makeFolders, waitForWindow } from '../lib/harness.js';

after(cleanup);

for (const signal of ['SIGTERM', 'SIGINT', 'SIGHUP']) {
  test(`${signal} ends the program with exit code 0`, { timeout: 60_000 }, async () => {
    const folders = makeFolders();
    const proc = launch(folders);
    await waitForWindow(proc.pid);
    process.kill(proc.pid, signal);
    const result = await exitOf(proc, 10_000);
    assert.deepEqual({ code: result.code, signal: result.signal }, { code: 0, signal: null });
  });
}

for (const whom of ['the program', 'its whole process group']) {
  test(`a value stored just before SIGTERM to ${whom} is kept`, { timeout: 90_000 }, async () => {
    const folders = makeFolders();
    const app = await App.start({ folders, mode: 'target', group: true });
    await app.waitForSelector('.app-shell');
    const value = `stored ${Date.now()}`;
    await app.exec((v) => localStorage.setItem('TALLOWMARK_SHUTDOWN_PROBE_V1', v), value);
    process.kill(whom === 'the program' ? app.proc.pid : -app.proc.pid, 'SIGTERM');
    const result = await exitOf(app.proc, 10_000);
    assert.equal(result.code, 0, result.stderr);
    await app.close();

    const again = await App.start({ folders });
    await again.waitForSelector('.app-shell');
    assert.equal(
      await again.exec(() => localStorage.getItem('TALLOWMARK_SHUTDOWN_PROBE_V1')),
      value,
    );
    await again.close();
  });
}

test(
  'a value stored just before the page asks for a restart is there after it',
  { timeout: 90_000 },
  async () => {
    const app = await App.start({ mode: 'target' });
    await app.waitForSelector('.app-shell');
    const value = `stored ${Date.now()}`;
    await app.exec((v) => localStorage.setItem('TALLOWMARK_SHUTDOWN_PROBE_V1', v), value);
    await app.ipc('plugin:process|restart', {}).catch(() => {});
    await app.reattach();
    await app.waitForSelector('.app-shell');
    assert.equal(await app.exec(() => localStorage.getItem('TALLOWMARK_SHUTDOWN_PROBE_V1')), value);
    assert.equal(app.proc.child.exitCode, null, 'the program restarted in its own process');
    await app.close();
  },
);

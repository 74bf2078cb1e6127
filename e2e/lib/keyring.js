// A private session bus with an unlocked desktop keyring on it, as a user's desktop session
// has: `dbus-run-session` runs the bus, `gnome-keyring-daemon --unlock` its Secret Service.
// The keyring keeps its files in the test's own folders; `stop()` ends the bus and the keyring.
import { spawn, execFile } from 'node:child_process';
import { promisify } from 'node:util';
import { envFor, waitFor } from './harness.js';

const run = promisify(execFile);

export async function startKeyring(folders) {
  const env = envFor(folders);
  // The shell names the bus first, then becomes the keyring, so the bus lives as long as it.
  const child = spawn(
    'dbus-run-session',
    [
      '--',
      'sh',
      '-c',
      'echo "$DBUS_SESSION_BUS_ADDRESS"; printf %s e2e-keyring | exec gnome-keyring-daemon --foreground --unlock --components=secrets',
    ],
    { env, stdio: ['ignore', 'pipe', 'pipe'] },
  );
  let stdout = '';
  let stderr = '';
  child.stdout.on('data', (d) => (stdout += d));
  child.stderr.on('data', (d) => (stderr += d));
  const ended = new Promise((resolve) => child.on('exit', resolve));
  const address = await waitFor(
    () => {
      if (child.exitCode !== null) throw new Error(`the session bus ended: ${stderr}`);
      const line = stdout.split('\n')[0];
      return stdout.includes('\n') && line.startsWith('unix:') ? line : null;
    },
    { timeout: 10_000, what: 'the session bus' },
  );
  const busEnv = { ...env, DBUS_SESSION_BUS_ADDRESS: address };
  const keyring = {
    address,
    env: { DBUS_SESSION_BUS_ADDRESS: address },
    // The stored secret of service/user, or null when nothing is stored.
    async lookup(service, user) {
      try {
        const { stdout } = await run('secret-tool', ['lookup', 'service', service, 'user', user], {
          env: busEnv,
          timeout: 10_000,
        });
        return stdout;
      } catch (e) {
        if (e.code === 1) return null; // nothing stored
        throw e;
      }
    },
    async stop() {
      if (child.exitCode === null) child.kill('SIGTERM');
      await Promise.race([ended, new Promise((r) => setTimeout(r, 5000))]);
      if (child.exitCode === null) child.kill('SIGKILL');
    },
  };
  await waitFor(
    async () => {
      const { stdout } = await run(
        'dbus-send',
        [
          '--session',
          '--print-reply',
          '--dest=org.freedesktop.DBus',
          '/org/freedesktop/DBus',
          'org.freedesktop.DBus.NameHasOwner',
          'string:org.freedesktop.secrets',
        ],
        { env: busEnv, timeout: 5000 },
      );
      return /boolean true/.test(stdout);
    },
    { timeout: 10_000, what: 'the keyring on the session bus' },
  ).catch(async (e) => {
    await keyring.stop();
    throw e;
  });
  return keyring;
}

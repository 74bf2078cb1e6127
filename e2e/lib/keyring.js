// A private session bus with an unlocked desktop keyring on it, as a user's desktop session
// has: `dbus-run-session` runs the bus, `gnome-keyring-daemon --unlock` its Secret Service.
// The keyring keeps its files in the test's own folders; `stop()` ends the bus and the keyring.
import { spawn, execFile } from 'node:child_process';
import { promisify } from 'node:util';
import { envFor, waitFor } from './harness.js';

const run = promisify(execFile);

export async function startKeyring(folders) {
  const env = envFor(folders);
  // The shell names the bus and its own pid, then becomes the keyring: the bus lives as long
  // as the keyring does, and ending the keyring ends the bus.
  const child = spawn(
    'dbus-run-session',
    [
      '--',
      'sh',
      '-c',
      'echo "$DBUS_SESSION_BUS_ADDRESS"; echo $$; exec gnome-keyring-daemon --foreground --unlock --components=secrets <<EOF\ne2e-keyring\nEOF\n',
    ],
    { env, stdio: ['ignore', 'pipe', 'pipe'] },
  );
  let stdout = '';
  let stderr = '';
  child.stdout.on('data', (d) => (stdout += d));
  child.stderr.on('data', (d) => (stderr += d));
  const ended = new Promise((resolve) => child.on('exit', resolve));
  const [address, daemon] = await waitFor(
    () => {
      if (child.exitCode !== null) throw new Error(`the session bus ended: ${stderr}`);
      const lines = stdout.split('\n');
      return lines.length > 2 && lines[0].startsWith('unix:') ? [lines[0], Number(lines[1])] : null;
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
      try {
        process.kill(daemon, 'SIGTERM');
      } catch {
        // already gone
      }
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

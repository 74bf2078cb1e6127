// Speech on the real program, through the command channel (no view calls these commands): the
// system voice on a null sink of a private PulseAudio server, heard on the sink's monitor.
import { test, after } from 'node:test';
import assert from 'node:assert/strict';
import { execFile, spawn } from 'node:child_process';
import { copyFileSync, mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { promisify } from 'node:util';
import { createServer } from 'node:http';
import { App, binary, cleanup, faultBinary, onboardedFolders, waitFor } from '../lib/harness.js';

after(cleanup);

const run = promisify(execFile);

// pulseaudio with one null sink described as "Test speakers", stopped by stop().
async function startPulse() {
  const dir = mkdtempSync(join(tmpdir(), 'wickmere-pulse-'));
  const socket = join(dir, 'native');
  const env = { ...process.env, HOME: dir, PULSE_RUNTIME_PATH: join(dir, 'runtime'), PULSE_STATE_PATH: join(dir, 'state') };
  // Off the session bus and the display: another server may hold the bus name, and without a
  // bus the server would try to start one through X11.
  delete env.DISPLAY;
  env.DBUS_SESSION_BUS_ADDRESS = `unix:path=${join(dir, 'no-bus')}`;
  const child = spawn(
    'pulseaudio',
    ['-n', '--daemonize=no', '--exit-idle-time=-1', '--use-pid-file=no',
      '-L', `module-native-protocol-unix auth-anonymous=1 socket=${socket}`,
      '-L', `module-null-sink sink_name=speakers sink_properties="device.description='Test speakers'"`],
    { env, stdio: 'ignore' },
  );
  const exited = new Promise((resolve) => child.once('exit', resolve));
  const server = `unix:${socket}`;
  await waitFor(
    async () => run('pactl', ['info'], { env: { ...env, PULSE_SERVER: server } }).then(() => true, () => false),
    { timeout: 15_000, what: 'pulseaudio to answer' },
  );
  return {
    server,
    env: { ...env, PULSE_SERVER: server },
    async stop() {
      child.kill('SIGTERM');
      await exited;
      rmSync(dir, { recursive: true, force: true });
    },
  };
}

// Records the sink's monitor and counts loud samples until stopped.
function recordMonitor(pulse) {
  const child = spawn('parecord', ['--device=speakers.monitor', '--raw', '--format=float32le', '--rate=48000',
    '--channels=1', '--latency-msec=10'], { env: pulse.env, stdio: ['ignore', 'pipe', 'ignore'] });
  const exited = new Promise((resolve) => child.once('exit', resolve));
  const counts = { samples: 0, loud: 0 };
  let rest = Buffer.alloc(0);
  child.stdout.on('data', (chunk) => {
    const data = Buffer.concat([rest, chunk]);
    const whole = data.length - (data.length % 4);
    for (let i = 0; i < whole; i += 4) {
      counts.samples += 1;
      if (Math.abs(data.readFloatLE(i)) > 0.01) counts.loud += 1;
    }
    rest = data.subarray(whole);
  });
  return {
    counts,
    async stop() {
      child.kill('SIGTERM');
      await exited;
    },
  };
}

// Starts a command whose answer comes later; answered() collects it.
async function startCall(app, cmd, args) {
  await app.exec(
    (cmd, args) => {
      window.__pending = window.webkit.messageHandlers.ipc.postMessage(JSON.stringify({ cmd, args }));
    },
    cmd,
    args,
  );
  return {
    answered: async () => JSON.parse(await app.browser.executeAsync((done) => window.__pending.then(done))),
  };
}

test('the system voice speaks on the named device until stopped', { timeout: 120_000 }, async () => {
  const pulse = await startPulse();
  const monitor = recordMonitor(pulse);
  try {
    const app = await App.start({ folders: onboardedFolders(), env: { PULSE_SERVER: pulse.server } });
    assert.deepEqual(await app.call('tts_list_output_devices'), ['Test speakers']);
    const speaking = await startCall(app, 'tts_speak_sapi', {
      text: 'Welcome back, exile. The road to the Clearfell is long, and the night is longer still. '.repeat(4),
      deviceName: 'Test speakers',
    });
    await waitFor(() => monitor.counts.loud > 4800, { timeout: 30_000, what: 'the monitor to hear speech' });
    assert.deepEqual(await app.ipc('tts_stop'), { ok: null });
    assert.deepEqual(await speaking.answered(), { ok: null });
    await app.close();
  } finally {
    await monitor.stop();
    await pulse.stop();
  }
});

test('a copy of the program without its worker says the system voice cannot start', { timeout: 90_000 }, async () => {
  const dir = mkdtempSync(join(tmpdir(), 'wickmere-alone-'));
  const copy = join(dir, 'wickmere');
  copyFileSync(binary, copy);
  try {
    const app = await App.start({ folders: onboardedFolders(), program: copy });
    assert.deepEqual(await app.ipc('tts_speak_sapi', { text: 'Hello' }), {
      error: 'Could not start the system voice: No such file or directory',
    });
    assert.deepEqual(await app.ipc('tts_sapi_warm'), { ok: null });
    await app.close();
  } finally {
    rmSync(dir, { recursive: true, force: true });
  }
});

test('the test build reaches a loopback voice service for voices and speech', { timeout: 90_000 }, async () => {
  const seen = [];
  const server = createServer((req, res) => {
    seen.push({ url: req.url, key: req.headers['xi-api-key'] });
    if (req.url === '/v1/voices') {
      res.writeHead(200, { 'content-type': 'application/json' });
      return res.end(JSON.stringify({ voices: [{ voice_id: 'v1', name: 'Rachel', category: 'premade' }] }));
    }
    res.writeHead(200, { 'content-type': 'audio/mpeg' });
    res.end(Buffer.from([73, 68, 51, 4]));
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  try {
    const app = await App.start({
      folders: onboardedFolders(),
      program: faultBinary,
      env: { WICKMERE_TEST_VOICE_URL: `http://127.0.0.1:${server.address().port}/` },
    });
    assert.deepEqual(await app.call('tts_list_elevenlabs_voices', { apiKey: 'sk_test' }), [
      { voiceId: 'v1', name: 'Rachel', category: 'premade', isOwner: null, freeUsersAllowed: null, availableForTiers: [] },
    ]);
    assert.deepEqual(await app.call('tts_speak_elevenlabs', { text: 'Hello', apiKey: 'sk_test', voiceId: 'v1' }), [
      73, 68, 51, 4,
    ]);
    assert.deepEqual(seen, [
      { url: '/v1/voices', key: 'sk_test' },
      { url: '/v1/text-to-speech/v1', key: 'sk_test' },
    ]);
    await app.close();
  } finally {
    server.close();
  }
});

// Starts the built program in fresh folders and drives it: through WebKitWebDriver for the
// page, through child_process for exit codes, through xdotool/xwininfo for the X window.
// Every wait here is bounded, and everything a test starts is ended by `cleanup()`.
import { spawn, execFile } from 'node:child_process';
import {
  mkdtempSync,
  mkdirSync,
  rmSync,
  readFileSync,
  readdirSync,
  existsSync,
  writeFileSync,
} from 'node:fs';
import { connect, createServer } from 'node:net';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { promisify } from 'node:util';
import { remote } from 'webdriverio';

const run = promisify(execFile);

export const repo = fileURLToPath(new URL('../..', import.meta.url));
export const binary = process.env.WICKMERE_BINARY || join(repo, 'build', 'wickmere');
// The test build's program, with the fault-injection switch (WICKMERE_TEST_FAULT) compiled in;
// the program a user runs has none.
export const faultBinary =
  process.env.WICKMERE_FAULT_BINARY || join(repo, 'build-test', 'wickmere');
export const artifacts = join(repo, 'e2e', 'artifacts');
export const origin = 'wickmere://localhost/';
const driverBinary = process.env.WICKMERE_WEBDRIVER || '/usr/bin/WebKitWebDriver';

export const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

// Polls `probe` until it returns a truthy value; throws with `what` after `timeout` ms.
export async function waitFor(
  probe,
  { timeout = 10_000, interval = 100, what = 'condition' } = {},
) {
  const end = Date.now() + timeout;
  let last;
  for (;;) {
    try {
      const v = await probe();
      if (v) return v;
    } catch (e) {
      last = e;
    }
    if (Date.now() > end)
      throw new Error(
        `timed out after ${timeout} ms waiting for ${what}${last ? `: ${last.message}` : ''}`,
      );
    await sleep(interval);
  }
}

export function freePort() {
  return new Promise((resolve, reject) => {
    const s = createServer();
    s.unref();
    s.on('error', reject);
    s.listen(0, '127.0.0.1', () => {
      const { port } = s.address();
      s.close(() => resolve(port));
    });
  });
}

const live = new Set(); // programs and drivers still to be ended: { end() }
const folderSets = new Set(); // removed last, once nothing runs in them

// A fresh home with the XDG folders the program uses. APPDATA is unset unless given.
export function makeFolders() {
  const root = mkdtempSync(join(tmpdir(), 'wickmere-e2e-'));
  const folders = {
    root,
    home: join(root, 'home'),
    config: join(root, 'config'),
    data: join(root, 'data'),
    runtime: join(root, 'runtime'),
  };
  for (const d of [folders.home, folders.config, folders.data]) mkdirSync(d, { recursive: true });
  mkdirSync(folders.runtime, { recursive: true, mode: 0o700 });
  folderSets.add(folders);
  return folders;
}

export function envFor(folders, extra = {}) {
  const env = { ...process.env };
  delete env.APPDATA;
  delete env.WICKMERE_TEST_FAULT;
  Object.assign(env, {
    HOME: folders.home,
    XDG_CONFIG_HOME: folders.config,
    XDG_DATA_HOME: folders.data,
    XDG_RUNTIME_DIR: folders.runtime,
    XDG_CACHE_HOME: join(folders.home, '.cache'),
    // No accessibility bus under Xvfb; keep GTK from looking for one.
    NO_AT_BRIDGE: '1',
    // The page checks for updates at start: keep that on a closed loopback port.
    WICKMERE_TEST_UPDATER_ENDPOINT: 'https://127.0.0.1:9/feed',
  });
  for (const [k, v] of Object.entries(extra)) {
    if (v === undefined) delete env[k];
    else env[k] = String(v);
  }
  return env;
}

export const crashFile = (folders, appdata) =>
  join(appdata ?? folders.config, 'Wickmere', 'logs', 'crash.txt');
export const settingsFile = (folders) =>
  join(folders.config, 'com.cinderwell.wickmere', 'settings.json');

// Writes the settings file a start will find, as the store itself writes it.
export function seedSettings(folders, record) {
  mkdirSync(join(folders.config, 'com.cinderwell.wickmere'), { recursive: true });
  writeFileSync(settingsFile(folders), JSON.stringify(record, null, 2));
}

// A profile that has been through the first-start guide.
export function onboardedFolders() {
  const folders = makeFolders();
  seedSettings(folders, { TALLOWMARK_ONBOARDING_COMPLETE_V1: '1' });
  return folders;
}

function pidAlive(pid) {
  try {
    process.kill(pid, 0);
    const stat = readFileSync(`/proc/${pid}/stat`, 'utf8');
    return !/^\d+ \(.*\) Z/.test(stat);
  } catch {
    return false;
  }
}

// Every process whose HOME is this folder set: the program, its web and network processes, and
// whatever they started in turn (a session bus, the accessibility bus). The driver starts the
// program itself, so this is also how its pid is found.
export function processesIn(folders) {
  const found = [];
  for (const name of readdirSync('/proc')) {
    if (!/^\d+$/.test(name) || Number(name) === process.pid) continue;
    try {
      const env = readFileSync(`/proc/${name}/environ`, 'utf8').split('\0');
      if (!env.includes(`HOME=${folders.home}`)) continue;
      const exe = readFileSync(`/proc/${name}/cmdline`, 'utf8').split('\0')[0];
      found.push({ pid: Number(name), exe });
    } catch {
      // gone, or not ours to read
    }
  }
  return found;
}

export function programPids(folders) {
  return processesIn(folders)
    .filter((p) => p.exe === binary)
    .map((p) => p.pid);
}

async function killAndWait(pid, timeout = 5000) {
  if (!pidAlive(pid)) return;
  try {
    process.kill(pid, 'SIGTERM');
  } catch {
    return;
  }
  try {
    await waitFor(() => !pidAlive(pid), { timeout, what: `process ${pid} to end` });
  } catch {
    try {
      process.kill(pid, 'SIGKILL');
    } catch {}
    await waitFor(() => !pidAlive(pid), { timeout: 2000, what: `process ${pid} to die` }).catch(
      () => {},
    );
  }
}

// Starts the program directly (`program`: another build or copy of it). Resolves `exited` with
// { code, signal, stdout, stderr, ms }. With `group`, the program leads a process group of its
// own (its pid), as a terminal's job does.
export function launch(folders, { args = [], env = {}, group = false, program = binary } = {}) {
  const started = Date.now();
  const child = spawn(program, args, {
    env: envFor(folders, env),
    stdio: ['ignore', 'pipe', 'pipe'],
    detached: group,
  });
  let stdout = '';
  let stderr = '';
  child.stdout.on('data', (d) => (stdout += d));
  child.stderr.on('data', (d) => (stderr += d));
  const exited = new Promise((resolve) => {
    child.on('exit', (code, signal) =>
      resolve({ code, signal, stdout, stderr, ms: Date.now() - started }),
    );
    child.on('error', (e) =>
      resolve({ code: null, signal: null, stdout, stderr: stderr + String(e), ms: 0 }),
    );
  });
  // stdout/stderr keep filling after 'exit' until the pipes close
  const done = exited.then(async (r) => {
    await sleep(50);
    return { ...r, stdout, stderr };
  });
  const entry = { end: () => killAndWait(child.pid) };
  live.add(entry);
  done.then(() => live.delete(entry));
  return { child, pid: child.pid, exited: done, output: () => ({ stdout, stderr }) };
}

// Waits for a launched program to end on its own within `timeout` ms.
export async function exitOf(proc, timeout = 10_000) {
  const r = await Promise.race([proc.exited, sleep(timeout).then(() => null)]);
  if (!r) throw new Error(`the program did not end within ${timeout} ms`);
  return r;
}

async function startDriver(env) {
  const port = await freePort();
  const args = [`--port=${port}`, '--host=127.0.0.1'];
  return startDriverWith(args, port, env);
}

async function startDriverWith(args, port, env) {
  const child = spawn(driverBinary, args, { env, stdio: ['ignore', 'ignore', 'pipe'] });
  let log = '';
  child.stderr.on('data', (d) => (log += d));
  const entry = { end: () => killAndWait(child.pid) };
  live.add(entry);
  await waitFor(
    async () => {
      if (child.exitCode !== null) throw new Error(`WebKitWebDriver ended: ${log}`);
      const res = await fetch(`http://127.0.0.1:${port}/status`);
      return res.ok;
    },
    { timeout: 10_000, what: 'WebKitWebDriver to listen' },
  );
  return {
    port,
    log: () => log,
    async stop() {
      await killAndWait(child.pid);
      live.delete(entry);
    },
  };
}

async function openSession(port, capabilities) {
  return remote({
    hostname: '127.0.0.1',
    port,
    path: '/',
    logLevel: 'silent',
    connectionRetryCount: 0,
    connectionRetryTimeout: 30_000,
    capabilities,
  });
}

// One running program with a WebDriver session on its main page.
//
// mode 'driver' (default): WebKitWebDriver starts the program (webkitgtk:browserOptions) and
// hands it the environment it was started with. mode 'target': the harness starts the program
// itself, so its exit code and output are ours, and the driver attaches to its inspector port.
export class App {
  constructor(folders, { mode = 'driver', args = [], env = {}, group = false, program = binary } = {}) {
    this.folders = folders ?? makeFolders();
    this.mode = mode;
    this.group = group;
    this.program = program;
    this.args = args;
    this.env = env;
    this.browser = null;
    this.proc = null;
    this.driver = null;
  }

  static async start(options = {}) {
    const app = new App(options.folders, options);
    await app.open();
    return app;
  }

  async open() {
    const entry = { end: () => this.close() };
    live.add(entry);
    this.liveEntry = entry;
    const env = envFor(this.folders, this.env);
    const capabilities = {
      'webkitgtk:browserOptions': { binary: this.program, args: ['--automation', ...this.args] },
    };
    if (this.mode === 'target') {
      const inspector = await freePort();
      this.inspector = inspector;
      this.proc = launch(this.folders, {
        program: this.program,
        args: ['--automation', ...this.args],
        env: { ...this.env, WEBKIT_INSPECTOR_SERVER: `127.0.0.1:${inspector}` },
        group: this.group,
      });
      const port = await freePort();
      await waitFor(
        async () => {
          if (this.proc.child.exitCode !== null)
            throw new Error(`the program ended: ${this.proc.output().stderr}`);
          return canConnect(inspector);
        },
        { timeout: 15_000, what: 'the program to open its automation port' },
      );
      this.driver = await startDriverWith(
        [`--port=${port}`, '--host=127.0.0.1', `--target=127.0.0.1:${inspector}`],
        port,
        env,
      );
    } else {
      this.driver = await startDriver(env);
    }
    this.browser = await openSession(this.driver.port, capabilities);
    await this.browser.setTimeout({ script: 15_000, pageLoad: 30_000 });
    await this.browser.url(origin);
    this.mainHandle = await this.browser.getWindowHandle();
    return this;
  }

  // The program's pid: ours in target mode, else found by its folders.
  async pid() {
    if (this.proc) return this.proc.pid;
    return waitFor(() => programPids(this.folders)[0], { what: 'the program process' });
  }

  // Calls a host command or shell op from the current window's page: resolves { ok } or { error }.
  async ipc(cmd, args = {}) {
    const text = await this.browser.executeAsync(
      (cmd, args, done) => {
        try {
          window.webkit.messageHandlers.ipc
            .postMessage(JSON.stringify({ cmd, args }))
            .then(done, (e) => done(JSON.stringify({ rejected: String(e) })));
        } catch (e) {
          done(JSON.stringify({ rejected: String(e) }));
        }
      },
      cmd,
      args,
    );
    return typeof text === 'string' ? JSON.parse(text) : text;
  }

  // Like ipc, but throws on an error answer and returns the value.
  async call(cmd, args = {}) {
    const reply = await this.ipc(cmd, args);
    if (!('ok' in reply)) throw new Error(`${cmd} failed: ${reply.error ?? reply.rejected}`);
    return reply.ok;
  }

  exec(fn, ...args) {
    return this.browser.execute(fn, ...args);
  }

  // Waits until a selector matches in the current window's page.
  waitForSelector(selector, timeout = 15_000) {
    return waitFor(() => this.exec((s) => !!document.querySelector(s), selector), {
      timeout,
      what: selector,
    });
  }

  // Switches the session to the window whose URL satisfies `match` (a string part or a function).
  async switchToWindow(match, timeout = 10_000) {
    const test = typeof match === 'function' ? match : (href) => href.includes(match);
    return waitFor(
      async () => {
        for (const h of await this.browser.getWindowHandles()) {
          await this.browser.switchToWindow(h);
          const href = await this.exec(() => location.href).catch(() => '');
          if (test(href)) return h;
        }
        return null;
      },
      { timeout, what: `a window matching ${match}` },
    );
  }

  async switchToMain() {
    await this.browser.switchToWindow(this.mainHandle);
  }

  async screenshot(name) {
    mkdirSync(artifacts, { recursive: true });
    const file = join(artifacts, `${name}.png`);
    await this.browser.saveScreenshot(file).catch(() => {});
    return file;
  }

  // Ends the session and the program and waits until no process of it is left.
  async stop() {
    const pid = this.proc?.pid ?? programPids(this.folders)[0];
    if (this.browser) await this.browser.deleteSession().catch(() => {});
    this.browser = null;
    if (this.driver) await this.driver.stop();
    this.driver = null;
    if (this.proc) await killAndWait(this.proc.pid);
    if (pid) await killAndWait(pid);
    for (const p of programPids(this.folders)) await killAndWait(p);
    this.proc = null;
  }

  // In target mode, after the program started itself again in its own process (the process
  // op `restart`): waits until the web processes of the old program are gone and the new one
  // listens for automation, then drives it with a new driver and session.
  async reattach() {
    const engine = (p) => /WebKit(Web|Network)Process$/.test(p.exe);
    const before = processesIn(this.folders).filter(engine).map((p) => p.pid);
    if (this.browser) await this.browser.deleteSession().catch(() => {});
    this.browser = null;
    if (this.driver) await this.driver.stop();
    await waitFor(
      async () => before.every((pid) => !pidAlive(pid)) && canConnect(this.inspector),
      { timeout: 20_000, what: 'the restarted program to open its automation port' },
    );
    const port = await freePort();
    this.driver = await startDriverWith(
      [`--port=${port}`, '--host=127.0.0.1', `--target=127.0.0.1:${this.inspector}`],
      port,
      envFor(this.folders, this.env),
    );
    this.browser = await openSession(this.driver.port, {
      'webkitgtk:browserOptions': { binary, args: ['--automation', ...this.args] },
    });
    await this.browser.setTimeout({ script: 15_000, pageLoad: 30_000 });
    await this.browser.url(origin);
    this.mainHandle = await this.browser.getWindowHandle();
    return this;
  }

  // Stops and starts again on the same folders, as a user's restart would.
  async restart() {
    await this.stop();
    await this.open();
    return this;
  }

  async close() {
    await this.stop();
    if (this.liveEntry) live.delete(this.liveEntry);
  }
}

function canConnect(port) {
  return new Promise((resolve) => {
    const s = connect(port, '127.0.0.1');
    s.on('connect', () => {
      s.destroy();
      resolve(true);
    });
    s.on('error', () => resolve(false));
  });
}

// Ends everything started so far: sessions, programs and drivers, anything else still running
// in the test folders, then the folders themselves.
export async function cleanup() {
  const entries = [...live].reverse();
  live.clear();
  for (const e of entries) {
    try {
      await e.end();
    } catch {
      // already gone
    }
  }
  const folders = [...folderSets];
  folderSets.clear();
  for (const f of folders) {
    for (const p of processesIn(f)) await killAndWait(p.pid, 2000);
    try {
      rmSync(f.root, { recursive: true, force: true, maxRetries: 10, retryDelay: 100 });
    } catch (e) {
      console.error(`could not remove ${f.root}: ${e.message}`);
    }
  }
}

// --- the X window, read with xdotool and xwininfo -------------------------------------------

export async function xdotool(...args) {
  const { stdout } = await run('xdotool', args, { timeout: 5000 });
  return stdout.trim();
}

// The visible top-level windows of a process whose title is exactly `title`.
export async function windowsOf(pid, title) {
  try {
    const out = await xdotool(
      'search',
      '--all',
      '--onlyvisible',
      '--pid',
      String(pid),
      '--name',
      `^${title}$`,
    );
    return out ? out.split('\n').map(Number) : [];
  } catch {
    return []; // xdotool exits 1 when nothing matches
  }
}

// Clicks the page's element once it exists and is enabled.
export const clickWhenReady = (app, selector) =>
  waitFor(
    () =>
      app.exec((s) => {
        const el = document.querySelector(s);
        if (!el || el.disabled) return false;
        el.click();
        return true;
      }, selector),
    { what: `${selector} to be clickable` },
  );

export async function waitForWindow(pid, title = 'Wickmere', timeout = 15_000) {
  const ids = await waitFor(
    async () => {
      const w = await windowsOf(pid, title);
      return w.length ? w : null;
    },
    { timeout, what: `a window "${title}" of process ${pid}` },
  );
  return ids[0];
}

export async function windowFacts(id) {
  const { stdout } = await run('xwininfo', ['-id', String(id)], { timeout: 5000 });
  const num = (label) => Number(stdout.match(new RegExp(`${label}:\\s+(-?\\d+)`))?.[1]);
  const { stdout: props } = await run('xprop', ['-id', String(id), '_NET_WM_STATE', 'WM_NAME'], {
    timeout: 5000,
  });
  return {
    x: num('Absolute upper-left X'),
    y: num('Absolute upper-left Y'),
    width: num('Width'),
    height: num('Height'),
    viewable: /Map State:\s+IsViewable/.test(stdout),
    hidden: /_NET_WM_STATE_HIDDEN/.test(props),
    above: /_NET_WM_STATE_ABOVE/.test(props),
    title: props.match(/WM_NAME\(\w+\) = "(.*)"/)?.[1],
  };
}

// A picture of the whole screen, for people to look at.
export async function screenshotScreen(name) {
  mkdirSync(artifacts, { recursive: true });
  const file = join(artifacts, `${name}.png`);
  await run('import', ['-window', 'root', file], { timeout: 10_000 }).catch(() => {});
  return file;
}

export const built = existsSync(binary);

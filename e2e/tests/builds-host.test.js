// The build tab with the host's build commands on the real program: the calculation panel shows
// the engine's numbers (the stand-in answers the export's own), and says where the engine
// belongs when its folder is missing; a .build file dragged from another X client is imported;
// a guide list at CW_BUILDS_URL is adopted when newer and kept across a restart.
import { test, after } from 'node:test';
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import { createServer } from 'node:http';
import { chmodSync, copyFileSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { deflateSync } from 'node:zlib';
import {
  App,
  binary,
  faultBinary,
  built,
  cleanup,
  onboardedFolders,
  repo,
  waitFor,
  waitForWindow,
  windowFacts,
  xdotool,
} from '../lib/harness.js';

after(cleanup);

const XML = `<?xml version="1.0" encoding="UTF-8"?>
<PathOfBuilding2>
  <Build level="61" className="Ranger" ascendClassName="Deadeye" mainSocketGroup="1">
    <PlayerStat stat="Life" value="2417"/>
    <PlayerStat stat="CombinedDPS" value="48211.6"/>
    <PlayerStat stat="FireResist" value="75"/>
    <PlayerStat stat="ColdResist" value="31"/>
  </Build>
  <Skills activeSkillSet="1">
    <SkillSet id="1">
      <Skill enabled="true" label="">
        <Gem nameSpec="Lightning Arrow" enabled="true" gemId="Metadata/Items/Gems/SkillGemLightningArrow"/>
        <Gem nameSpec="Fork" enabled="true" gemId="Metadata/Items/Gems/SupportGemFork"/>
      </Skill>
    </SkillSet>
  </Skills>
</PathOfBuilding2>`;

const text = (app, selector) =>
  app.exec((s) => document.querySelector(s)?.textContent?.trim() ?? '', selector);

// Leaves the waiting screen and opens the build tab.
async function buildTab(app) {
  await app.waitForSelector('.app-shell');
  await waitFor(
    () =>
      app.exec(() => {
        const tab = document.querySelector('.view-tab[data-tab="build"]');
        if (!tab) {
          document.querySelector('.waiting-screen .btn-primary')?.click();
          return false;
        }
        tab.click();
        return !!document.querySelector('.builds-view');
      }),
    { timeout: 20_000, what: 'the build tab' },
  );
}

const storeBuild = (app, build) =>
  app.exec((b) => localStorage.setItem('TALLOWMARK_POB_BUILD_V1', b), JSON.stringify(build));

const record = {
  className: 'Ranger',
  ascendClassName: 'Deadeye',
  level: 61,
  source: 'pob',
  skillSets: [],
  itemSets: [],
  activeSkillSet: 0,
  activeItemSet: 0,
  notes: '',
  importedAt: 1,
  passiveTrees: [],
  pobXml: XML,
};

test('the calculation panel shows the engine’s numbers', { skip: !built, timeout: 120_000 }, async () => {
  const app = await App.start({ folders: onboardedFolders() });
  await app.waitForSelector('.app-shell');
  await storeBuild(app, record);
  await app.browser.refresh();
  await buildTab(app);
  await app.exec(() => document.querySelector('.sub-tab[data-subtab="calcs"]')?.click());
  await waitFor(async () => (await text(app, '[data-stat="Life"]')) === '2.417', {
    timeout: 60_000,
    what: 'the calculated life',
  });
  assert.equal(await text(app, '[data-stat="dps"]'), '48.212');
  assert.equal(await text(app, '.big .label'), 'DPS · Lightning Arrow');
  assert.equal(await text(app, '[data-stat="ColdResist"]'), '31%');
  assert.equal(await text(app, '.skill-pick select option'), 'Lightning Arrow');
  await app.close();
});

test('without its engine folder the panel says where the engine belongs', { skip: !built, timeout: 120_000 }, async () => {
  const alone = mkdtempSync(join(tmpdir(), 'wickmere-alone-'));
  try {
    const program = join(alone, 'wickmere');
    copyFileSync(binary, program);
    chmodSync(program, 0o755);
    const app = await App.start({ folders: onboardedFolders(), program, env: { CW_POB_DIR: undefined } });
    await app.waitForSelector('.app-shell');
    await storeBuild(app, record);
    await app.browser.refresh();
    await buildTab(app);
    await app.exec(() => document.querySelector('.sub-tab[data-subtab="calcs"]')?.click());
    await waitFor(async () => (await text(app, '.failed p')) !== '', { what: 'the failure' });
    assert.equal(
      await text(app, '.failed p'),
      'Manca la cartella «pob» accanto a Wickmere.exe: copia di nuovo tutta la cartella del programma.',
    );
    assert.equal(await app.exec(() => document.querySelector('.failed p').title), 'POB_MISSING');
    await app.close();
  } finally {
    rmSync(alone, { recursive: true, force: true });
  }
});

test('a .build file dragged from another X client is imported', { skip: !built, timeout: 120_000 }, async () => {
  const folders = onboardedFolders();
  const file = join(folders.home, 'Piano Ranger.build');
  writeFileSync(file, JSON.stringify({ name: 'Piano Ranger', ascendancy: 'Ranger', author: 'Vex' }));
  const app = await App.start({ folders, mode: 'target' });
  await buildTab(app);
  const main = await windowFacts(await waitForWindow(await app.pid()));
  const source = spawn(join(repo, 'build-test', 'drag_source'), [file], {
    env: { ...process.env, DRAG_SOURCE_GEOMETRY: `${main.x + main.width + 20},${main.y + 40},160,120` },
    stdio: ['pipe', 'pipe', 'inherit'],
  });
  let out = '';
  source.stdout.on('data', (d) => (out += d));
  try {
    await waitFor(() => out.includes('mapped '), { what: 'the drag source window' });
    const from = await windowFacts(Number(out.match(/mapped (\d+)/)[1]));
    const [sx, sy] = [from.x + 80, from.y + 60];
    const [tx, ty] = [main.x + Math.floor(main.width / 2), main.y + Math.floor(main.height / 2)];
    await xdotool('mousemove', String(sx), String(sy));
    await xdotool('mousedown', '1');
    for (let i = 1; i <= 12; i++)
      await xdotool('mousemove', String(Math.round(sx + ((tx - sx) * i) / 12)), String(Math.round(sy + ((ty - sy) * i) / 12)));
    await xdotool('mouseup', '1');
    await waitFor(
      () => app.exec(() => JSON.parse(localStorage.getItem('TALLOWMARK_POB_BUILD_V1') ?? 'null')?.buildName ?? null),
      { timeout: 20_000, what: 'the dropped build' },
    );
    await waitFor(async () => (await text(app, '.build-name')) === 'Piano Ranger', { what: 'the build tab' });
    assert.match(await text(app, '.build-facts'), /Ranger/);
  } finally {
    source.stdin.end();
    await new Promise((r) => (source.exitCode !== null ? r() : source.on('exit', r)));
    await app.close();
  }
});

const embedded = JSON.parse(
  readFileSync(join(repo, 'web', 'src', 'lib', 'builds', 'guides', 'guides.json'), 'utf8'),
);

function listServer(list) {
  const server = createServer((req, res) => {
    res.writeHead(200, { 'content-type': 'application/json' });
    res.end(JSON.stringify(list));
  });
  return new Promise((resolve) => server.listen(0, '127.0.0.1', () => resolve(server)));
}

const guideNames = (app) =>
  app.exec(() => [...document.querySelectorAll('.guide-card select option')].map((o) => o.textContent.trim()));

test('a newer guide list at CW_BUILDS_URL is adopted and kept across a restart', { skip: !built, timeout: 180_000 }, async () => {
  const newer = structuredClone(embedded);
  newer.generated = '2027-02-01T08:00:00Z';
  newer.builds = [{ ...structuredClone(embedded.builds[6]), slug: 'prova', name: 'Guida di prova' }];
  const server = await listServer(newer);
  const url = `http://127.0.0.1:${server.address().port}/builds-v1`;
  const app = await App.start({ folders: onboardedFolders(), env: { CW_BUILDS_URL: url } });
  try {
    await buildTab(app);
    await waitFor(async () => (await guideNames(app)).includes('Guida di prova'), {
      timeout: 30_000,
      what: 'the newer list',
    });
    assert.equal((await guideNames(app)).length, 2);
  } finally {
    await new Promise((r) => server.close(r));
  }
  await app.restart();
  await buildTab(app);
  await waitFor(async () => (await guideNames(app)).includes('Guida di prova'), { what: 'the kept list' });
  await app.close();
});

test('a list as old as the shipped one is not adopted, whatever it holds', { skip: !built, timeout: 180_000 }, async () => {
  const same = structuredClone(embedded);
  same.builds = [{ ...structuredClone(embedded.builds[6]), slug: 'altra', name: 'Altra guida' }];
  const seen = [];
  const server = createServer((req, res) => {
    seen.push({ url: req.url, accept: req.headers.accept });
    res.on('finish', () => (seen.at(-1).answered = true));
    res.writeHead(200, { 'content-type': 'application/json' });
    res.end(JSON.stringify(same));
  });
  await new Promise((r) => server.listen(0, '127.0.0.1', r));
  const port = server.address().port;
  const app = await App.start({ folders: onboardedFolders(), env: { CW_BUILDS_URL: `http://127.0.0.1:${port}/list` } });
  try {
    await buildTab(app);
    await waitFor(() => seen[0]?.answered, { timeout: 30_000, what: 'the list request' });
    assert.equal(seen[0].accept, 'application/json');
    // The same command once more from here: it is answered after the page's own.
    assert.equal((await app.call('cw_builds_remote')).generated, embedded.generated);
    assert.ok(!(await guideNames(app)).includes('Altra guida'));
  } finally {
    await new Promise((r) => server.close(r));
  }
  // Had the page kept the list, the next start (with the list gone) would show it.
  await app.restart();
  await buildTab(app);
  await waitFor(async () => (await guideNames(app)).length === 8, { what: 'the shipped guides' });
  assert.ok(!(await guideNames(app)).includes('Altra guida'));
  assert.equal(await app.exec(() => localStorage.getItem('CW_BUILDS_REMOTE_V1')), null);
  await app.close();
});

test('a paste link is fetched from the paste service and its build shown', { skip: !built, timeout: 120_000 }, async () => {
  const code = deflateSync(Buffer.from(XML)).toString('base64url');
  const asked = [];
  const server = createServer((req, res) => {
    asked.push(req.url);
    if (req.url === '/u/vex/Ab_1/raw') res.writeHead(200).end(`${code}\n`);
    else res.writeHead(404).end();
  });
  await new Promise((r) => server.listen(0, '127.0.0.1', r));
  // The paste service can be pointed at a loopback server only in the test build.
  const app = await App.start({
    folders: onboardedFolders(),
    program: faultBinary,
    env: { WICKMERE_TEST_PASTE_URL: `http://127.0.0.1:${server.address().port}` },
  });
  try {
    await buildTab(app);
    await app.exec(() => document.querySelector('.btn-primary')?.click());
    await waitFor(() => app.exec(() => !!document.querySelector('.pob-input')), { what: 'the import box' });
    const paste = (value) =>
      app.exec((value) => {
        const box = document.querySelector('.pob-input');
        Object.getOwnPropertyDescriptor(HTMLTextAreaElement.prototype, 'value').set.call(box, value);
        box.dispatchEvent(new Event('input', { bubbles: true }));
        setTimeout(() => document.querySelector('.build-import')?.click(), 0);
      }, value);
    await paste('https://pastebuild.net/pob/Gone');
    await waitFor(async () => (await text(app, '.build-import-error')) !== '', { what: 'the failure' });
    assert.match(await text(app, '.build-import-error'), /incolla il codice di Path of Building/);
    await paste('https://pastebuild.net/u/vex/Ab_1');
    await waitFor(async () => (await text(app, '.build-import')).startsWith('✓'), { what: 'the import' });
    assert.deepEqual(asked, ['/Gone/raw', '/u/vex/Ab_1/raw']);
    await app.exec(() => document.querySelector('.back-settings')?.click());
    await waitFor(async () => (await text(app, '.build-name')) === 'Deadeye', { what: 'the build' });
    assert.match(await text(app, '.skill-group'), /Lightning Arrow\s*Fork/);
  } finally {
    await new Promise((r) => server.close(r));
    await app.close();
  }
});

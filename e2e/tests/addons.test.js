// Add-ons on the real program, through the command channel (no view calls these commands):
// install from a loopback registry and release host, list, panel, restart, pin, uninstall, and
// a hostile package refused without a byte outside the add-ons folder.
import { test, after } from 'node:test';
import assert from 'node:assert/strict';
import { createServer } from 'node:http';
import { existsSync, readdirSync, readFileSync } from 'node:fs';
import { join } from 'node:path';
import { App, cleanup, faultBinary, onboardedFolders } from '../lib/harness.js';

after(cleanup);

const CRC_TABLE = Array.from({ length: 256 }, (_, n) => {
  let c = n;
  for (let k = 0; k < 8; k++) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
  return c >>> 0;
});
const crc32 = (buf) => {
  let c = 0xffffffff;
  for (const b of buf) c = CRC_TABLE[(c ^ b) & 0xff] ^ (c >>> 8);
  return (c ^ 0xffffffff) >>> 0;
};

// A zip of stored entries: [name, text] pairs, names exactly as given.
function zip(entries) {
  const locals = [];
  const centrals = [];
  let offset = 0;
  for (const [name, text] of entries) {
    const n = Buffer.from(name, 'utf8');
    const data = Buffer.from(text, 'utf8');
    const crc = crc32(data);
    const local = Buffer.alloc(30);
    local.writeUInt32LE(0x04034b50, 0);
    local.writeUInt16LE(20, 4);
    local.writeUInt16LE(0x0800, 6);
    local.writeUInt32LE(crc, 14);
    local.writeUInt32LE(data.length, 18);
    local.writeUInt32LE(data.length, 22);
    local.writeUInt16LE(n.length, 26);
    const central = Buffer.alloc(46);
    central.writeUInt32LE(0x02014b50, 0);
    central.writeUInt16LE(20, 4);
    central.writeUInt16LE(20, 6);
    central.writeUInt16LE(0x0800, 8);
    central.writeUInt32LE(crc, 16);
    central.writeUInt32LE(data.length, 20);
    central.writeUInt32LE(data.length, 24);
    central.writeUInt16LE(n.length, 28);
    central.writeUInt32LE(offset, 42);
    locals.push(local, n, data);
    centrals.push(central, n);
    offset += local.length + n.length + data.length;
  }
  const cd = Buffer.concat(centrals);
  const end = Buffer.alloc(22);
  end.writeUInt32LE(0x06054b50, 0);
  end.writeUInt16LE(entries.length, 8);
  end.writeUInt16LE(entries.length, 10);
  end.writeUInt32LE(cd.length, 12);
  end.writeUInt32LE(offset, 16);
  return Buffer.concat([...locals, cd, end]);
}

const manifest = {
  id: 'loot-notes',
  name: 'Loot notes',
  version: '1.0.0',
  repo_url: 'https://example.org/loot-notes',
  entry: { panel: './dist/panel.js' },
  contributions: { view: { panels: [{ title: 'Appunti bottino', pinDefault: false }] } },
  games: ['poe2'],
};
const good = zip([
  ['plugin.manifest.json', JSON.stringify(manifest)],
  ['README.md', '# Loot notes'],
  ['dist/panel.js', 'export default "v1";'],
]);
// Climbs out of its folder and has no manifest at its top: refused, and the climb lands nowhere.
const hostile = zip([
  ['../e', 'escaped'],
  ['../../e', 'escaped'],
  ['dist/panel.js', 'export default "hostile";'],
  ['nested/plugin.manifest.json', JSON.stringify({ ...manifest, version: '2.0.0' })],
]);

function fakeHosts() {
  const state = { latest: 'v1.0.0', seen: [] };
  const server = createServer((req, res) => {
    state.seen.push(req.url);
    if (req.url === '/registry.json') {
      res.writeHead(200, { 'content-type': 'application/json' });
      return res.end(JSON.stringify({
        addons: [{ id: 'loot-notes', name: 'Loot notes', repoUrl: `http://127.0.0.1:${server.address().port}/cinder/loot-notes`, latestVersion: state.latest }],
      }));
    }
    const asset = req.url.match(/^\/cinder\/loot-notes\/releases\/download\/([^/]+)\/tallowmark-addon\.zip$/);
    if (asset && asset[1] === 'v1.0.0') return res.writeHead(200).end(good);
    if (asset && asset[1] === 'v2.0.0') return res.writeHead(200).end(hostile);
    res.writeHead(404).end();
  });
  return new Promise((resolve) => server.listen(0, '127.0.0.1', () => resolve({ server, state, port: server.address().port })));
}

// Every file under a folder, as paths relative to it.
function filesUnder(root, prefix = '') {
  if (!existsSync(root)) return [];
  return readdirSync(root, { withFileTypes: true }).flatMap((e) =>
    e.isDirectory() ? filesUnder(join(root, e.name), `${prefix}${e.name}/`) : [`${prefix}${e.name}`],
  );
}

test('an add-on installs from the registry, survives a restart and a hostile update', { timeout: 180_000 }, async () => {
  const fake = await fakeHosts();
  const folders = onboardedFolders();
  const base = `http://127.0.0.1:${fake.port}`;
  try {
    const app = await App.start({
      folders,
      // The release host can be pointed at a loopback server only in the test build.
      program: faultBinary,
      env: { TALLOWMARK_REGISTRY_URL: `${base}/registry.json`, WICKMERE_TEST_GITHUB_URL: base },
    });
    await app.waitForSelector('.app-shell');
    const listed = await app.call('addons_load_registry', {});
    assert.equal(listed[0].id, 'loot-notes');
    const record = await app.call('addons_install_from_registry', { id: 'loot-notes' });
    assert.equal(record.version, '1.0.0');
    assert.equal(record.source, 'registry');
    assert.equal(record.panelTitle, 'Appunti bottino');
    assert.deepEqual(await app.call('addons_read_panel', { id: 'loot-notes' }), {
      code: 'export default "v1";',
      title: 'Appunti bottino',
    });

    await app.restart();
    assert.equal((await app.call('addons_list')).length, 1);
    assert.equal(await app.call('addons_set_pinned', { id: 'loot-notes', pinned: true }), null);
    assert.equal((await app.call('addons_list'))[0].pinned, true);

    const config = join(folders.config, 'com.cinderwell.wickmere');
    const before = filesUnder(config).sort();
    fake.state.latest = 'v2.0.0';
    const refused = await app.ipc('addons_install_from_registry', { id: 'loot-notes' });
    assert.deepEqual(refused, { error: 'Downloaded package is missing plugin.manifest.json at its root' });
    assert.deepEqual(filesUnder(config).sort(), before);
    for (const root of [folders.home, folders.data, folders.config])
      assert.deepEqual(filesUnder(root).filter((f) => f === 'e' || f.endsWith('/e')), []);
    assert.equal(readFileSync(join(config, 'addons', 'loot-notes', 'dist', 'panel.js'), 'utf8'), 'export default "v1";');
    assert.equal((await app.call('addons_list'))[0].version, '1.0.0');

    assert.equal(await app.call('addons_uninstall', { id: 'loot-notes' }), null);
    assert.deepEqual(await app.call('addons_list'), []);
    assert.ok(existsSync(join(config, 'addons', 'loot-notes', 'plugin.manifest.json')));
    await app.close();
  } finally {
    fake.server.close();
  }
});

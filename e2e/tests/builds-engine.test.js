// The calculation engine on the real program: the stand-in beside the executable answers with
// the export's own numbers, an engine killed from outside is replaced at the next calculation
// without leaving a zombie, and a program without its engine folder says so.
import { test, after } from 'node:test';
import assert from 'node:assert/strict';
import { chmodSync, copyFileSync, mkdtempSync, readFileSync, readdirSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { App, binary, built, cleanup, onboardedFolders, waitFor } from '../lib/harness.js';

after(cleanup);

const XML = `<?xml version="1.0" encoding="UTF-8"?>
<PathOfBuilding2>
  <Build level="61" className="Ranger" ascendClassName="Deadeye" mainSocketGroup="1">
    <PlayerStat stat="Life" value="2417"/>
    <PlayerStat stat="CombinedDPS" value="48211.6"/>
    <PlayerStat stat="FireResist" value="75"/>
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

// The program's direct children, with their state letter (Z: a zombie).
function childrenOf(pid) {
  const out = [];
  for (const name of readdirSync('/proc')) {
    if (!/^\d+$/.test(name)) continue;
    try {
      const stat = readFileSync(`/proc/${name}/stat`, 'utf8');
      const [state, ppid] = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
      if (Number(ppid) !== pid) continue;
      const exe = readFileSync(`/proc/${name}/cmdline`, 'utf8').split('\0')[0];
      out.push({ pid: Number(name), state, exe });
    } catch {
      // gone meanwhile
    }
  }
  return out;
}

const engines = (pid) => childrenOf(pid).filter((c) => c.exe.endsWith('/pob/bin/luajit'));

test(
  'an engine killed from outside is replaced at the next calculation, leaving no zombie',
  { skip: !built, timeout: 120_000 },
  async () => {
    const app = await App.start({ folders: onboardedFolders(), mode: 'target' });
    const pid = await app.pid();

    const first = await app.call('pob_calc', { xml: XML });
    assert.equal(first.mainSkill, 'Lightning Arrow');
    assert.equal(first.player.Life, 2417);
    assert.equal(first.player.CombinedDPS, 48211.6);
    const [engine] = engines(pid);
    assert.ok(engine, "the engine runs as the program's child");

    process.kill(engine.pid, 'SIGKILL');
    // A zombie has no command line left: look it up by its pid.
    await waitFor(() => childrenOf(pid).some((c) => c.pid === engine.pid && c.state === 'Z'), {
      what: 'the killed engine to end',
    });

    const second = await app.call('pob_calc', { xml: XML, mainSocketGroup: 1 });
    assert.equal(second.player.Life, 2417);
    const now = engines(pid);
    assert.equal(now.length, 1, JSON.stringify(now));
    assert.notEqual(now[0].pid, engine.pid);
    assert.ok(
      childrenOf(pid).every((c) => c.state !== 'Z'),
      JSON.stringify(childrenOf(pid)),
    );
    await app.close();
  },
);

test(
  'a program without its engine folder answers POB_MISSING',
  { skip: !built, timeout: 120_000 },
  async () => {
    // A copy of the program in a folder of its own has no pob folder beside it.
    const alone = mkdtempSync(join(tmpdir(), 'wickmere-alone-'));
    try {
      const program = join(alone, 'wickmere');
      copyFileSync(binary, program);
      chmodSync(program, 0o755);
      const app = await App.start({
        folders: onboardedFolders(),
        mode: 'target',
        program,
        env: { CW_POB_DIR: undefined },
      });
      const reply = await app.ipc('pob_calc', { xml: XML });
      assert.equal(reply.error, 'POB_MISSING');
      await app.close();
    } finally {
      rmSync(alone, { recursive: true, force: true });
    }
  },
);

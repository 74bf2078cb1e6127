// The build tab on the real program: an export code pasted in the import box shows its build's
// name and items, WebKit's XML parser refuses a broken export (it nests its error element), and
// the passive tree marks the build's points.
import { test, after } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { deflateSync } from 'node:zlib';
import { App, built, cleanup, onboardedFolders, repo, waitFor } from '../lib/harness.js';

after(cleanup);

const sample = JSON.parse(
  readFileSync(join(repo, 'web', 'static', 'data', 'poe2-passive.json'), 'utf8'),
);
const hashOf = (id) => sample.nodes.find((n) => n.id === id).hash;
const POINTS = ['ranger_dexterity_0_0', 'ranger_attribute_0_1', 'ranger_notable_0_4'].map(hashOf);

const XML = `<?xml version="1.0" encoding="UTF-8"?>
<PathOfBuilding2>
  <Build level="61" className="Ranger" ascendClassName="Deadeye" mainSocketGroup="1"/>
  <Skills activeSkillSet="1">
    <SkillSet id="1">
      <Skill enabled="true">
        <Gem nameSpec="Lightning Arrow" gemId="Metadata/Items/Gems/SkillGemLightningArrow" level="12"/>
        <Gem nameSpec="Fork" gemId="Metadata/Items/Gems/SupportGemFork"/>
      </Skill>
    </SkillSet>
  </Skills>
  <Items activeItemSet="1">
    <Item id="1">
Rarity: RARE
Gale Loop
Ruby Ring
+20% to Fire Resistance
    </Item>
    <ItemSet id="1"><Slot name="Ring 1" itemId="1"/></ItemSet>
  </Items>
  <Tree activeSpec="1"><Spec title="Campagna" nodes="${POINTS.join(',')}"/></Tree>
</PathOfBuilding2>`;

const CODE = deflateSync(Buffer.from(XML)).toString('base64url');

const text = (app, selector) =>
  app.exec((s) => document.querySelector(s)?.textContent?.trim() ?? '', selector);

async function openImport(app) {
  await app.waitForSelector('.app-shell');
  await waitFor(
    () =>
      app.exec(() => {
        const button = document.querySelector('.tab-options-btn');
        if (!button) {
          document.querySelector('.waiting-screen .btn-primary')?.click();
          return false;
        }
        button.click();
        const section = document.querySelector('.settings-nav-btn[data-section="importBuilds"]');
        section?.click();
        return !!document.querySelector('.pob-input');
      }),
    { timeout: 20_000, what: 'the import box' },
  );
}

// Types into the import box the way a paste does, then presses Import.
const paste = (app, value) =>
  app.exec((value) => {
    const box = document.querySelector('.pob-input');
    const set = Object.getOwnPropertyDescriptor(HTMLTextAreaElement.prototype, 'value').set;
    set.call(box, value);
    box.dispatchEvent(new Event('input', { bubbles: true }));
    setTimeout(() => document.querySelector('.build-import')?.click(), 0);
  }, value);

test(
  'a pasted code shows its build; a broken export is refused; the tree marks the points',
  { skip: !built, timeout: 180_000 },
  async () => {
    const app = await App.start({ folders: onboardedFolders() });
    await openImport(app);

    // WebKit puts its parse error inside the document, not in place of the root.
    await paste(app, XML.replace('level="12"', 'level=12'));
    await waitFor(async () => (await text(app, '.build-import-error')) !== '', {
      what: 'the import error',
    });
    assert.equal(
      await text(app, '.build-import-error'),
      'Build incompleta: copiala di nuovo per intero.',
    );

    await paste(app, CODE.replace(/(.{76})/g, '$1\n'));
    await waitFor(async () => (await text(app, '.build-import')).startsWith('✓'), {
      what: 'the import to finish',
    });
    await app.exec(() => document.querySelector('.back-settings')?.click());
    await app.exec(() => document.querySelector('.view-tab[data-tab="build"]')?.click());
    await waitFor(async () => (await text(app, '.build-name')) === 'Deadeye', {
      what: 'the build name',
    });
    assert.match(await text(app, '.item-cell[data-slot="ring1"]'), /Gale Loop/);
    assert.match(await text(app, '.skill-group'), /Lightning Arrow\s*Fork/);

    await app.exec(() => document.querySelector('.sub-tab[data-subtab="tree"]')?.click());
    await waitFor(() => app.exec(() => document.querySelectorAll('circle.on').length > 0), {
      what: 'the tree to draw',
    });
    const marked = await app.exec(() =>
      [...document.querySelectorAll('circle.on')].map((c) => Number(c.getAttribute('data-hash'))),
    );
    assert.deepEqual(marked.sort(), [...POINTS].sort());
    assert.equal(await text(app, '[data-testid="tree-status"]'), '3 punti passivi');
    await app.screenshot('builds-tree');
    await app.close();
  },
);

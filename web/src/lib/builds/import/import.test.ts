// @vitest-environment happy-dom
import { describe, expect, it } from 'vitest';
import { BuildImportError, type ImportedBuild, type SkillGroup } from '../model';
import { GAME_BUILD, POB_XML } from '../fixtures/builds';
import { decodeExportCode, encodeExportCode, pasteLinkId } from './code';
import { gemDisplayName, gemTypeFromId, gemTypeFromName } from './gems';
import { parseBuildText } from './index';
import { parsePobItem } from './pob';
import { sharedBuildText } from './shared';

const reason = async (text: string, fetch?: (id: string) => Promise<string>) => {
  try {
    await parseBuildText(text, fetch);
  } catch (error) {
    return error instanceof BuildImportError ? error.reason : `other: ${String(error)}`;
  }
  return 'imported';
};

const noFetch = async (id: string): Promise<string> => {
  throw new Error(`no fetch expected (${id})`);
};

describe('export codes', () => {
  it('imports a code with line breaks and URL-safe characters', async () => {
    const code = await encodeExportCode(POB_XML);
    expect(code).toMatch(/[-_]/);
    const wrapped = code.replace(/(.{60})/g, '$1\n');
    const build = await parseBuildText(wrapped, noFetch);
    expect(build.className).toBe('Ranger');
    expect(build.pobXml).toBe(POB_XML);
  });

  it.each([
    [
      'the code cut in half',
      async () => (await encodeExportCode(POB_XML)).slice(0, 300),
      'incomplete',
    ],
    ['a sentence with commas', async () => 'Hello, this is not, a build.', 'not-build'],
    ['letters and digits that do not inflate', async () => 'abcdefgh12345678', 'incomplete'],
    ['an empty text', async () => '   ', 'not-build'],
    ['JSON that does not parse', async () => '{"v":1,', 'incomplete'],
    ['a link to another site', async () => 'https://example.com/build/1', 'link'],
    ['a bare host and path', async () => 'forum.example.org/abc', 'link'],
    ['a www link', async () => 'www.example.com', 'link'],
  ])('%s gives %s', async (_name, text, expected) => {
    expect(await reason(await text(), noFetch)).toBe(expected);
  });

  it('refuses a code that inflates past its limit (a bomb) as no build', async () => {
    const bomb = await encodeExportCode(' '.repeat(2 * 1024 * 1024));
    expect(bomb.length).toBeLessThan(20_000);
    await expect(decodeExportCode(bomb, 1024 * 1024)).rejects.toMatchObject({
      reason: 'not-build',
    });
    await expect(decodeExportCode(bomb, 4 * 1024 * 1024)).resolves.toHaveLength(2 * 1024 * 1024);
  });
});

describe('paste links', () => {
  it.each<[string, string | null]>([
    ['pastebuild.net/AbC_12-x', 'AbC_12-x'],
    ['https://PASTEBUILD.net/AbC', 'AbC'],
    ['http://pastebuild.net/u/some_one/K3y', 'u/some_one/K3y'],
    // The planner writes its download form into builds as their import link.
    ['https://pastebuild.net/pob/K3y', 'K3y'],
    ['https://pastebuild.net/pob/u/me/K3y', 'u/me/K3y'],
    ['https://pastebuild.net/K3y/raw', 'K3y'],
    ['https://pastebuild.net/K3y?x=1', 'K3y'],
    ['https://pastebuild.net/K3y#top', 'K3y'],
    ['https://pastebuild.net/K3y.html', null],
    ['https://pastebuild.net/K3y%2F..', null],
    ['https://pastebuild.net.evil.com/K3y', null],
    ['see https://pastebuild.net/K3y', null],
    ['pastebuildxnet/K3y', null],
  ])('%s → %s', (link, id) => {
    expect(pasteLinkId(link)).toBe(id);
  });

  it('fetches the id and decodes the answer; a failed fetch is pobb', async () => {
    const code = await encodeExportCode(POB_XML);
    const asked: string[] = [];
    const build = await parseBuildText('https://pastebuild.net/u/me/K3y', async (id) => {
      asked.push(id);
      return `\n${code}\n`;
    });
    expect(asked).toEqual(['u/me/K3y']);
    expect(build.ascendClassName).toBe('Deadeye');
    expect(
      await reason('pastebuild.net/K3y', async () => {
        throw 'pastebuild returned HTTP 404 Not Found';
      }),
    ).toBe('pobb');
  });
});

describe('planner XML', () => {
  const parse = () => parseBuildText(POB_XML, noFetch);

  it.each([
    ['<PathOfBuilding><Build/></PathOfBuilding>', 'poe1'],
    ['<Something/>', 'not-build'],
    ['<PathOfBuilding2><Build></PathOfBuilding2>', 'incomplete'],
    ['<PathOfBuilding2>', 'incomplete'],
  ])('%s gives %s', async (xml, expected) => {
    expect(await reason(xml)).toBe(expected);
  });

  it('reads class, level, notes and the passive trees', async () => {
    const build = await parse();
    expect(build).toMatchObject({
      className: 'Ranger',
      ascendClassName: 'Deadeye',
      level: 72,
      source: 'pob',
      notes: '^xE05030Map^7 with the bow first.',
      activePassiveTree: 1,
    });
    expect(build.passiveTrees).toEqual([
      { title: 'Early', nodes: ['1001', '1002', '1003'], weaponSet1: ['1002'], weaponSet2: [] },
      { title: 'Tree 2', nodes: ['1001'], weaponSet1: [], weaponSet2: ['1001'] },
    ]);
  });

  it('names untitled skill sets by position, follows the active one and skips repeated groups', async () => {
    const build = await parse();
    expect(build.skillSets.map((s) => s.name)).toEqual(['Skill Set 1', 'Skill Set 2']);
    expect(build.activeSkillSet).toBe(1);
    expect(build.skillSets[0].skillGroups).toEqual([
      {
        mainSkill: 'Lightning Arrow',
        mainType: 'skill',
        mainLevel: 18,
        mainQuality: 20,
        supports: [{ name: 'Lightning Penetration', type: 'support' }],
      },
    ]);
    expect(build.skillSets[1].skillGroups).toEqual([
      { mainSkill: 'Herald of Thunder', mainType: 'spirit', supports: [] },
      { mainSkill: 'Wind Dancer Support', mainType: 'support', supports: [] },
    ]);
  });

  it('takes items from known slots only, not from id 0 or an unknown item', async () => {
    const build = await parse();
    expect(build.itemSets).toHaveLength(1);
    expect(build.itemSets[0].name).toBe('Default');
    expect(build.itemSets[0].items).toEqual([
      {
        slot: 'ring1',
        name: 'Gale Loop',
        base: 'Ruby Ring',
        rarity: 'Rare',
        itemLevel: 80,
        quality: 0,
        mods: ['+12% to Fire Resistance', '+30% to Cold Resistance', '+60 to maximum Life'],
        requirements: { level: 44, int: 20 },
        corrupted: true,
      },
      {
        slot: 'belt',
        name: 'Leather Belt',
        base: 'Leather Belt',
        rarity: 'Normal',
        mods: [],
        corrupted: false,
      },
    ]);
  });

  it('defaults the level to 1 and the class to Unknown, with one empty item set', async () => {
    const build = await parseBuildText('<PathOfBuilding2><Build/></PathOfBuilding2>');
    expect(build).toMatchObject({ className: 'Unknown', level: 1, activeItemSet: 0 });
    expect(build.itemSets).toEqual([{ id: '1', name: 'Default', items: [] }]);
    expect(build.skillSets).toEqual([{ id: '1', name: 'Default', skillGroups: [] }]);
  });

  it.each([
    ['one line only', 'Rarity: Rare', null],
    [
      'a magic item names itself',
      'Rarity: Magic\nSwift Boots of Haste\n+20% increased Movement Speed',
      { name: 'Swift Boots of Haste', base: 'Swift Boots of Haste', rarity: 'Magic' },
    ],
    [
      'an unknown rarity is Normal',
      'Rarity: Relic\nOld Stone\nA line',
      { rarity: 'Normal', mods: ['A line'] },
    ],
  ])('item text: %s', (_name, text, expected) => {
    const item = parsePobItem(text, 'boots');
    if (expected === null) expect(item).toBeNull();
    else expect(item).toMatchObject(expected);
  });
});

describe('game build files', () => {
  const parse = () => parseBuildText(JSON.stringify(GAME_BUILD), noFetch);

  it('reads its class, name, author, link and notes', async () => {
    expect(await parse()).toMatchObject({
      className: 'Warrior',
      ascendClassName: '',
      level: 0,
      buildName: 'Storm Ranger',
      author: 'Cinderwell',
      sourceUrl: 'https://cinderwell.it/build/storm/',
      notes: 'Fast clear',
      source: 'ggg',
    });
  });

  it('names skills from their ids, once each, with their levels', async () => {
    const [set] = (await parse()).skillSets;
    expect(set.skillGroups).toEqual([
      {
        mainSkill: 'Lightning Arrow II',
        mainType: 'skill',
        mainFromLevel: 3,
        supports: [
          { name: 'Lightning Penetration', type: 'support' },
          { name: 'Martial Tempo', type: 'support', fromLevel: 12 },
        ],
      },
      { mainSkill: 'Herald Of Ice', mainType: 'spirit', supports: [] },
    ]);
  });

  it('moves a second charm to the next charm slot and keeps the first item of other slots', async () => {
    const items = (await parse()).itemSets[0].items;
    expect(items.map((i) => [i.slot, i.name, i.rarity])).toEqual([
      ['charm1', 'Ruby Charm', 'Normal'],
      ['charm2', 'Thawing Charm', 'Normal'],
      ['helm', 'Goldrim', 'Unique'],
      ['ring1', 'Vortex Loop', 'Rare'],
    ]);
    expect(items[2].mods).toEqual(['+30% to all Elemental Resistances']);
    expect(items[3]).toMatchObject({ fromLevel: 20, mods: ['+20 to maximum Life'] });
  });

  it('keeps each passive once, in the weapon set of its last entry', async () => {
    expect((await parse()).passiveTrees).toEqual([
      {
        title: 'Storm Ranger',
        nodes: ['ranger_notable_0_4', 'ranger_small_x'],
        weaponSet1: [],
        weaponSet2: ['ranger_notable_0_4'],
      },
    ]);
  });

  it('leaves a link that is no web address out, and names a nameless tree Build', async () => {
    const build = await parseBuildText(
      JSON.stringify({
        link: 'javascript:alert(1)',
        passives: [{ id: 'a' }],
        inventory_slots: [{ inventory_id: 'Gloves' }],
      }),
    );
    expect(build.sourceUrl).toBeUndefined();
    expect(build.className).toBe('Unknown');
    expect(build.passiveTrees[0].title).toBe('Build');
    expect(build.itemSets[0].items).toEqual([
      {
        slot: 'gloves',
        name: 'Gloves',
        base: 'Gloves',
        rarity: 'Normal',
        mods: [],
        corrupted: false,
      },
    ]);
  });
});

describe('gem names and kinds', () => {
  it.each([
    ['Metadata/Items/Gems/SkillGemLightningArrow', 'Lightning Arrow', 'skill'],
    ['SupportGemMartialTempoPlayer', 'Martial Tempo', 'support'],
    ['SkillGemAscendancyRitualSacrifice', 'Ritual Sacrifice', 'skill'],
    ['SkillGemHeraldOfThunderThree', 'Herald Of Thunder III', 'spirit'],
    ['SkillGemESDrainFive', 'ES Drain V', 'skill'],
    ['Metadata/SkillGem', 'SkillGem', 'skill'],
    ['Metadata/Items/WarcryThing', 'Warcry Thing', 'spirit'],
  ])('%s → %s (%s)', (id, name, type) => {
    expect(gemDisplayName(id)).toBe(name);
    expect(gemTypeFromId(id)).toBe(type);
  });

  it.each([
    ['Purity Aura', 'spirit'],
    ['Added Cold Support', 'support'],
    ['Fireball', 'skill'],
  ])('%s by name is %s', (name, type) => {
    expect(gemTypeFromName(name)).toBe(type);
  });
});

describe('shared builds', () => {
  const good = async (): Promise<ImportedBuild> => {
    const build = await parseBuildText(POB_XML);
    return { ...build, fromGuide: true };
  };

  it('copies in key order v, app, build and reads back as a new import', async () => {
    const original = await good();
    const text = sharedBuildText(original);
    expect(Object.keys(JSON.parse(text))).toEqual(['v', 'app', 'build']);
    const copy = await parseBuildText(text);
    expect(copy.importedAt).toBeGreaterThan(original.importedAt);
    expect(copy.fromGuide).toBeUndefined();
    expect(copy.skillSets).toEqual(original.skillSets);
  });

  it('types groups that come without a kind from their main skill', async () => {
    const build = await good();
    const groups = build.skillSets[1].skillGroups.map(({ mainType: _t, ...g }) => g);
    const text = sharedBuildText({
      ...build,
      skillSets: [{ id: '1', name: 'A', skillGroups: groups as SkillGroup[] }],
    });
    const copy = await parseBuildText(text);
    expect(copy.skillSets[0].skillGroups.map((g) => g.mainType)).toEqual(['spirit', 'support']);
  });

  it.each<[string, (b: Record<string, unknown>) => void]>([
    ['no item sets', (b) => delete b.itemSets],
    ['skill sets that are no list', (b) => (b.skillSets = {})],
    ['a level in words', (b) => (b.level = 'seventy')],
    ['a source address that is no web address', (b) => (b.sourceUrl = 'javascript:alert(1)')],
    [
      'an item without mods',
      (b) => delete (b.itemSets as { items: Record<string, unknown>[] }[])[0].items[0].mods,
    ],
    [
      'a group whose supports are text',
      (b) =>
        ((b.skillSets as { skillGroups: Record<string, unknown>[] }[])[0].skillGroups[0].supports =
          'none'),
    ],
    [
      'a tree with numbers for ids',
      (b) => ((b.passiveTrees as { nodes: unknown }[])[0].nodes = [1, 2]),
    ],
    ['a build that is text', (b) => Object.keys(b).forEach((k) => delete b[k])],
  ])('with %s it is shared', async (_name, damage) => {
    const build = JSON.parse(JSON.stringify(await good()));
    damage(build);
    const text = JSON.stringify({
      v: 1,
      app: 'Wickmere',
      build: Object.keys(build).length ? build : 'x',
    });
    expect(await reason(text)).toBe('shared');
  });

  it('reads an object of another program as a game build file', async () => {
    const build = await parseBuildText('{"app":"Other","build":{},"name":"Mine"}');
    expect(build).toMatchObject({ source: 'ggg', buildName: 'Mine' });
  });
});

describe('import times', () => {
  it('are strictly increasing, even within one millisecond', async () => {
    const times: number[] = [];
    for (let i = 0; i < 5; i++) times.push((await parseBuildText('<PathOfBuilding2/>')).importedAt);
    for (let i = 1; i < times.length; i++) expect(times[i]).toBeGreaterThan(times[i - 1]);
  });
});

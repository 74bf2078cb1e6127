// Builds for the browser tests of the build tab: a planner XML with items, skills and a tree
// of the sample passive tree, and its export code.
import { readFileSync } from 'node:fs';
import { deflateSync } from 'node:zlib';

const sample = JSON.parse(
  readFileSync(new URL('../static/data/poe2-passive.json', import.meta.url), 'utf8'),
) as { nodes: { id: string; hash: number; name: string }[] };

const hash = (id: string) => {
  const node = sample.nodes.find((n) => n.id === id);
  if (!node) throw new Error(`no ${id} in the sample tree`);
  return node.hash;
};

export const TREE_IDS = [
  'ranger_start',
  'ranger_dexterity_0_0',
  'ranger_attribute_0_1',
  'ranger_armour_0_2',
  'ranger_minion_damage_0_3',
  'ranger_notable_0_4',
];
export const TREE_HASHES = TREE_IDS.map(hash);

export const XML = `<?xml version="1.0" encoding="UTF-8"?>
<PathOfBuilding2>
  <Build level="68" className="Ranger" ascendClassName="Deadeye" mainSocketGroup="1">
    <PlayerStat stat="Life" value="1843"/>
  </Build>
  <Notes>Corri verso le mappe.</Notes>
  <Skills activeSkillSet="1">
    <SkillSet id="1" title="Campagna">
      <Skill enabled="true">
        <Gem nameSpec="Lightning Arrow" gemId="Metadata/Items/Gems/SkillGemLightningArrow" level="18" quality="10"/>
        <Gem nameSpec="Lightning Penetration" gemId="Metadata/Items/Gems/SupportGemLightningPenetration"/>
      </Skill>
      <Skill enabled="true">
        <Gem nameSpec="Herald of Thunder" gemId="Metadata/Items/Gems/SkillGemHeraldOfThunder"/>
      </Skill>
    </SkillSet>
  </Skills>
  <Items activeItemSet="1">
    <Item id="1">
Rarity: RARE
Gale Loop
Ruby Ring
Item Level: 80
+20% to Fire Resistance
+15% to Cold Resistance
+40 to maximum Life
    </Item>
    <Item id="2">
Rarity: MAGIC
Swift Boots
27% increased Movement Speed
    </Item>
    <Item id="3">
Rarity: NORMAL
Plain Belt
Nothing to search
    </Item>
    <ItemSet id="1">
      <Slot name="Ring 1" itemId="1"/>
      <Slot name="Boots" itemId="2"/>
      <Slot name="Trinket" itemId="3"/>
    </ItemSet>
  </Items>
  <Tree activeSpec="1">
    <Spec title="Livello 68" nodes="${TREE_HASHES.join(',')}"/>
  </Tree>
</PathOfBuilding2>`;

export const CODE = deflateSync(Buffer.from(XML)).toString('base64url');

/** The stored record the build store keeps for a build of this XML. */
export const STORED = {
  className: 'Ranger',
  ascendClassName: 'Deadeye',
  level: 68,
  source: 'pob',
  skillSets: [
    {
      id: '1',
      name: 'Campagna',
      skillGroups: [
        {
          mainSkill: 'Lightning Arrow',
          mainType: 'skill',
          mainLevel: 18,
          mainQuality: 10,
          supports: [{ name: 'Lightning Penetration', type: 'support' }],
        },
      ],
    },
  ],
  itemSets: [
    {
      id: '1',
      name: 'Default',
      items: [
        {
          slot: 'ring1',
          name: 'Gale Loop',
          base: 'Ruby Ring',
          rarity: 'Rare',
          mods: ['+20% to Fire Resistance', '+15% to Cold Resistance', '+40 to maximum Life'],
          corrupted: false,
        },
      ],
    },
  ],
  activeSkillSet: 0,
  activeItemSet: 0,
  notes: '',
  importedAt: 1_700_000_000_000,
  passiveTrees: [
    { title: 'Livello 68', nodes: TREE_HASHES.map(String), weaponSet1: [], weaponSet2: [] },
  ],
  activePassiveTree: 0,
  pobXml: XML,
};

/** An answer of the calculation engine for that XML. */
export const CALC = {
  mainSocketGroup: 1,
  mainSkill: 'Lightning Arrow',
  groups: [
    {
      enabled: true,
      label: '',
      gems: [
        { name: 'Lightning Arrow', enabled: true, support: false },
        { name: 'Lightning Penetration', enabled: true, support: true },
      ],
    },
    {
      enabled: true,
      label: '',
      gems: [{ name: 'Herald of Thunder', enabled: true, support: false }],
    },
  ],
  player: {
    CombinedDPS: 123456.7,
    Life: 1843,
    EnergyShield: 0,
    Mana: 412,
    Spirit: 100,
    SpiritUnreserved: -20,
    TotalEHP: 9876,
    Armour: 120,
    Evasion: 4567,
    EffectiveMovementSpeedMod: 1.27,
    FireResist: 75,
    ColdResist: 40,
    LightningResist: 76,
    ChaosResist: -10,
  },
};

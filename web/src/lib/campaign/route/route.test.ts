import { describe, expect, it } from 'vitest';
import {
  LATE_ACTS,
  RES_REWARD,
  SP_BY_AREA,
  SP_BY_SCENE,
  SP_ORDER,
  SPIRIT_ORDER,
  TRIAL_BY_ATTRIBUTE,
  TRIAL_BY_ELEMENT,
} from '../rewards/detect';
import { STEPS } from '../guide/steps';
import {
  AREA_NAMES,
  FLAT_OBJECTIVES,
  LAST_REQUIRED,
  OBJECTIVES,
  OBJECTIVES_BY_LOG_REWARD,
  PERMANENT_REWARDS,
  REWARD_GROUPS,
  ROUTE,
  SIDE_SCENES,
  SUB_SCENES,
  TIMER_SEGMENTS,
  TOWN_SCENES,
  TRIAL_SCENES,
  ZONE_SCENES,
  objectiveText,
  rewardField,
  zoneName,
} from './route';
import { setLocale } from '$lib/paraglide/runtime.js';

describe('campaign route', () => {
  it('holds the six campaign acts with 111 zones and 364 objectives', () => {
    expect(ROUTE.map((a) => a.number)).toEqual([1, 2, 3, 4, 5, 6]);
    expect(ROUTE.flatMap((a) => a.zones)).toHaveLength(111);
    expect(FLAT_OBJECTIVES).toHaveLength(364);
    expect(ROUTE.flatMap((a) => a.tips ?? [])).toHaveLength(13);
    expect(ROUTE.map((a) => a.tips?.length ?? 0)).toEqual([3, 3, 4, 3, 0, 0]);
  });

  it('knows 125 areas, 34 permanent rewards in five groups and six timer segments', () => {
    expect(Object.keys(AREA_NAMES)).toHaveLength(125);
    expect(REWARD_GROUPS.map((g) => g.rewards.length)).toEqual([16, 3, 4, 4, 7]);
    expect(TIMER_SEGMENTS.slice(0, 6).map((s) => s.key)).toEqual([
      'act1',
      'act2',
      'act3',
      'act4',
      'act5',
      'act6',
    ]);
    expect(TOWN_SCENES.size).toBe(11);
    expect(TRIAL_SCENES.size).toBe(2);
  });

  it('keeps no zone of the interludes, though their areas and scenes are known', () => {
    const zones = ROUTE.flatMap((a) => a.zones.map((z) => z.id));
    expect(zones.some((id) => id.startsWith('il'))).toBe(false);
    expect(ZONE_SCENES.il2_qimah).toBe('Qimah');
    expect(AREA_NAMES.P2_6).toBe('Qimah');
  });

  it('every id the stores use exists', () => {
    const rewardIds = [
      ...Object.values(SP_BY_SCENE),
      ...SP_ORDER,
      ...SPIRIT_ORDER,
      ...Object.values(SP_BY_AREA),
      ...Object.values(LATE_ACTS).flatMap((a) => [...a.points, a.spirit, a.life].filter(Boolean)),
      ...Object.values(RES_REWARD),
      ...Object.values(TRIAL_BY_ELEMENT),
      ...Object.values(TRIAL_BY_ATTRIBUTE),
      'choice_seven_pillars',
      'choice_valley',
      'choice_venom_vial',
      'choice_abandoned',
      'life_candlemass',
      'life_molten',
      'mana_silent',
      ...OBJECTIVES_BY_LOG_REWARD.keys(),
    ];
    expect(rewardIds.filter((id) => !PERMANENT_REWARDS.has(id as string))).toEqual([]);
    for (const area of [...Object.keys(SP_BY_AREA), 'G1_1'])
      if (area !== 'G6_7') expect(AREA_NAMES[area], area).toBeDefined();
    const knownScenes = new Set([...Object.values(AREA_NAMES), ...Object.values(ZONE_SCENES)]);
    for (const scene of [
      ...Object.keys(SP_BY_SCENE),
      ...TOWN_SCENES,
      ...TRIAL_SCENES,
      ...Object.keys(SUB_SCENES),
      ...Object.keys(SIDE_SCENES),
    ])
      expect(knownScenes.has(scene), scene).toBe(true);
    const routeSide = Object.values(SIDE_SCENES).filter((id) => !id.startsWith('il'));
    expect(routeSide.filter((id) => !OBJECTIVES.has(id))).toEqual([]);
    expect([...OBJECTIVES_BY_LOG_REWARD.values()].flat().sort()).toEqual(
      ['cst_1', 'cst_3', 'plz_2', 'plz_3', 'plz_4', 'ucr_2', 'ucr_3', 'ucr_4'].sort(),
    );
    for (const id of OBJECTIVES_BY_LOG_REWARD.values())
      for (const o of id) expect(OBJECTIVES.get(o)?.optional).toBe(true);
    for (const objective of LAST_REQUIRED.values())
      expect(OBJECTIVES.get(objective)?.optional).toBeFalsy();
    expect(new Set(FLAT_OBJECTIVES.map((o) => o.id)).size).toBe(364);
  });

  it('gives every zone with a scene a scene step, and none to a zone without', () => {
    const scenes = STEPS.filter((s) => s.kind === 'scene').map((s) => s.zoneId);
    expect(scenes).not.toContain('act2_heart');
    expect(scenes).toContain('act1_riverbank');
    // Zones of league objectives only are no steps at all.
    expect(STEPS.some((s) => s.zoneId === 'act1_catacombs')).toBe(false);
  });

  it('sends the player by waypoint only to a zone already passed', () => {
    const passed = new Set<string>();
    for (const zone of ROUTE.flatMap((a) => a.zones)) {
      for (const o of zone.objectives) {
        const to = /waypoint to (.+)$/i.exec(o.text)?.[1];
        if (to) expect(passed.has(to.toLowerCase()), `${o.id}: ${to}`).toBe(true);
      }
      passed.add(zone.name.toLowerCase());
    }
  });

  it('places each reward where the game gives it', () => {
    const candlemass = PERMANENT_REWARDS.get('life_candlemass')!;
    expect(candlemass.location).toBe('Ogham Manor');
    expect(OBJECTIVES.get('om_1')?.reward).toBe('+20 to maximum Life');
    const cemetery = ROUTE[0].zones.find((z) => z.id === 'act1_cemetery')!;
    expect(cemetery.objectives.some((o) => /candlemass/i.test(o.text))).toBe(false);
    expect(PERMANENT_REWARDS.get('res_lightning')?.source).toMatch(/Sisters of Garukhan/);
    expect(OBJECTIVES.get('sp_1')?.reward).toBe('+10% Lightning Resistance');
  });

  it('gives every reward label an Italian one', () => {
    setLocale('it', { reload: false });
    const labelled = [...PERMANENT_REWARDS.values()].filter((r) => r.label);
    expect(labelled.length).toBeGreaterThan(0);
    for (const r of labelled) expect(rewardField(r.id, 'label', r.label!), r.id).not.toBe(r.label);
    expect(rewardField('choice_valley', 'label', 'Swap')).toBe('Scambio');
  });

  it('answers in the interface language and falls back to English', () => {
    setLocale('en', { reload: false });
    expect(zoneName('act1_riverbank', 'Riverbank')).toBe('Riverbank');
    setLocale('it', { reload: false });
    expect(zoneName('act1_riverbank', 'Riverbank')).toBe('Riva del fiume');
    expect(objectiveText('riv_1', 'Kill the Bloated Miller')).toMatch(/^Uccidi/);
    expect(objectiveText('not_in_the_tables', 'The English text')).toBe('The English text');
    setLocale('en', { reload: false });
    expect(objectiveText('riv_1', 'Kill the Bloated Miller')).toBe('Kill the Bloated Miller');
    setLocale('it', { reload: false });
  });
});

describe('route source', () => {
  it.each([
    [
      'an id given twice',
      'act 1 | ACT 1\nzone z1 | Z | - \nobj a_1 | - | Go\nobj a_1 | - | Go',
      'line 4',
    ],
    ['an objective outside a zone', 'act 1 | ACT 1\nobj a_1 | - | Go', 'line 2'],
    ['an unknown flag', 'act 1 | ACT 1\nzone z1 | Z | -\nobj a_1 | x | Go', 'line 3'],
    ['an unknown line', 'act 1 | ACT 1\nbogus | 1', 'line 2'],
    ['an objective without text', 'act 1 | ACT 1\nzone z1 | Z | -\nobj a_1 | -', 'line 3'],
  ])('refuses %s and names the line', async (_, text, where) => {
    const { parseRouteSource } = await import('../../../../scripts/campaign-route.mjs');
    expect(() => parseRouteSource(text)).toThrow(`campaign-route.txt:${where.slice(5)}`);
  });
});

// @vitest-environment happy-dom
import { describe, expect, it } from 'vitest';
import { ROUTE } from '../route/route';
import {
  englishClass,
  isPermanentReward,
  isTownZone,
  objectiveKind,
  shownObjectives,
  stats,
} from './panel';

describe('campaign panel rules', () => {
  it.each([
    ['Kill the Bloated Miller', 'boss'],
    ['Talk to Renly and Una', 'talk'],
    ['Hand the relic to Zarka', 'talk'],
    ['Pick 1 of the three gods’ bonuses', 'talk'],
    ['Loot the abandoned cart', 'loot'],
    ['Grab the Sun Clan relic', 'loot'],
    ['Enter The Red Vale', 'travel'],
    ['Take the waypoint', 'travel'],
    ['Tp back to town', 'travel'],
    ['Find the hidden entrance', 'travel'],
    ['Activate the three rune obelisks', 'action'],
    ['Skill the bandit', 'action'],
  ])('%j is a %s objective', (text, kind) => expect(objectiveKind(text)).toBe(kind));

  it('gives every route objective a kind, and some of each', () => {
    const kinds = new Set(
      ROUTE.flatMap((a) => a.zones.flatMap((z) => z.objectives.map((o) => objectiveKind(o.text)))),
    );
    expect([...kinds].sort()).toEqual(['action', 'boss', 'loot', 'talk', 'travel']);
  });

  it('with optional objectives hidden, an act with its required ones done is "required"', () => {
    const act = ROUTE[0];
    const all = act.zones.flatMap((z) => z.objectives);
    const required = new Set(all.filter((o) => !o.optional).map((o) => o.id));
    const done = (id: string) => required.has(id);
    expect(stats(shownObjectives(all, false), done).status).toBe('complete');
    expect(stats(shownObjectives(all, true), done).status).toBe('required');
    expect(stats([], done)).toEqual({ completed: 0, total: 0, pct: 0, status: 'complete' });
  });

  it('lists no zone whose objectives are all league ones', () => {
    const catacombs = ROUTE[0].zones.find((z) => z.id === 'act1_catacombs')!;
    expect(shownObjectives(catacombs.objectives, true)).toEqual([]);
  });

  it('knows towns, permanent rewards and class names', () => {
    expect(
      ['Clearfell Encampment (Town)', 'Kingsmarch (Hub Town)', 'The Hideaway (Town)'].every(
        isTownZone,
      ),
    ).toBe(true);
    expect(isTownZone('Clearfell')).toBe(false);
    expect(isPermanentReward('+10% Cold Resistance')).toBe(true);
    expect(isPermanentReward('Uncut skill gem')).toBe(false);
    expect([englishClass('Strega'), englishClass('Incantatrice'), englishClass('Witch')]).toEqual([
      'Witch',
      'Sorceress',
      'Witch',
    ]);
  });
});

import { describe, expect, it } from 'vitest';
import { detect, fromHistory, newScanContext } from './detect';

const at = (time: string, text: string) => `2026/12/30 ${time} 1 abc [INFO Client 7] ${text}`;
const area = (id: string) =>
  `2026/12/30 10:00:00 1 abc [DEBUG Client 7] Generating level 20 area "${id}" with seed 1`;
const scene = (name: string) =>
  `2026/12/30 10:00:01 1 abc [INFO Client 7] [SCENE] Set Source [${name}]`;
const since = new Date(2026, 11, 30, 9, 0, 0).getTime();

function run(lines: string[], collected: string[] = []) {
  return detect(lines, since, new Set(collected), newScanContext());
}

describe('reward detector', () => {
  it.each([
    [
      '+10% to cold resistance proves the Act 1 reward',
      ': You have received +10% to [Resistances|Cold Resistance]',
      ['res_cold'],
    ],
    [
      '+5% is the trial choice of that element',
      ': You have received +5% to [Resistances|Cold Resistance]',
      ['choice_trial_tasalio'],
    ],
    [
      'Italian fire resistance',
      ': Hai ricevuto +10% alla [Resistances|Resistenza al Fuoco]',
      ['res_fire'],
    ],
    [
      'all elemental resistances',
      ': You have received +3% to all Elemental Resistances',
      ['choice_seven_pillars'],
    ],
    [
      '+30 spirit is the first spirit reward',
      ': You have received +30 to [Spirit|Spirit]',
      ['spirit_mists'],
    ],
    [
      '+40 spirit outside act 5 is the interlude one',
      ': You have received +40 to [Spirit|Spirit]',
      ['spirit_lythara'],
    ],
    ['+20 maximum life', ': You have received +20 to maximum Life', ['life_candlemass']],
    ['% maximum life', ': You have received 5% increased maximum Life', ['life_molten']],
    ['% maximum mana', ': You have received 5% increased maximum Mana', ['mana_silent']],
    ['a charm slot', ': You have received +1 [Charm|Charm] Slot', ['choice_valley']],
    ['the venom vial', ': You have gained 25% increased Stun Threshold', ['choice_venom_vial']],
    ['a flask bonus', ': You have gained 10% increased Flask Recovery', ['choice_abandoned']],
    ['an attribute', ': You have received +5 to [Attributes|Dexterity]', ['choice_trial_tawhoa']],
    [
      'weapon-set points are no skill points',
      ': You have received 2 Weapon Set Passive Skill Points',
      [],
    ],
    ['atlas points are no skill points', ': You have received 1 Atlas Passive Skill Point', []],
    ['a chat line with "received"', '#Bob: I received 2 Passive Skill Points', []],
    ['a line without a reward word', ': 2 Passive Skill Points', []],
  ])('%s', (_, text, ids) => expect(run([at('10:00:05', text)])).toEqual(ids));

  it('a swap in the Valley of the Titans is the valley’s, whichever bonus is taken, and a loss proves nothing', () => {
    const lines = [
      area('G2_6'),
      at('10:00:02', ': You have received 30% increased [Charm] Charges gained.'),
      at('10:00:03', ': You have lost 30% increased [Charm] Charges gained.'),
      at('10:00:04', ': You have received 15% increased Mana Recovery from [Flask|Flasks].'),
      at('10:00:05', ': You have lost 15% increased Mana Recovery from [Flask|Flasks].'),
    ];
    expect(run(lines)).toEqual(['choice_valley']);
    expect(
      run([area('G2_6'), at('10:00:05', ': You have lost 30% increased [Charm] Charges gained.')]),
    ).toEqual([]);
    expect(
      run([
        area('G4_5_1'),
        at('10:00:05', ': You have received 30% increased [Charm] Charges gained.'),
      ]),
    ).toEqual(['choice_abandoned']);
  });

  it('a line without a timestamp or older than the setup proves nothing live', () => {
    const text = '[INFO Client 7] : You have received +10% to [Resistances|Cold Resistance]';
    expect(run([text])).toEqual([]);
    expect(run([`2026/12/30 08:59:59 1 abc ${text}`])).toEqual([]);
    // The same line in the host's reward list is history, dated any time.
    expect(fromHistory([`2026/12/30 08:59:59 1 abc ${text}`])).toEqual(['res_cold']);
  });

  it('two skill-point lines in Hunting Grounds prove the Crowbell, then the next open reward', () => {
    const points = at('10:00:05', ': You have received 2 Passive Skill Points');
    expect(run([area('G1_11'), scene('Hunting Grounds'), points, points], ['sp_una_lute'])).toEqual(
      ['sp_crowbell', 'sp_kabala'],
    );
  });

  it('in act 5, +40 spirit is the act 5 reward and skill points go by area, then in order', () => {
    const spirit = at('10:00:05', ': You have received +40 to [Spirit|Spirit]');
    expect(run([area('G5_8_2'), spirit])).toEqual(['spirit_a5_skull']);
    const points = at('10:00:05', ': You have received 2 Passive Skill Points');
    expect(run([area('G5_4'), points])).toEqual(['sp_a5_armando']);
    expect(run([area('G5_1'), points, points])).toEqual(['sp_a5_thrax', 'sp_a5_armando']);
    // Nothing else is tried in these acts.
    expect(
      run([
        area('G5_1'),
        at('10:00:05', ': You have received +10% to [Resistances|Cold Resistance]'),
      ]),
    ).toEqual([]);
  });

  it('does not prove what is collected, and keeps the context across calls', () => {
    const context = newScanContext();
    detect([area('G1_11'), scene('Hunting Grounds')], since, new Set(), context);
    expect(context).toEqual({ current: 'Hunting Grounds', areaId: 'G1_11' });
    const points = at('10:00:05', ': You have received 2 Passive Skill Points');
    expect(detect([points], since, new Set(['sp_crowbell']), context)).toEqual(['sp_una_lute']);
  });

  it('history puts each area line under its English scene', () => {
    const lines = [area('G1_11'), at('10:00:05', ': You have received 2 Passive Skill Points')];
    expect(fromHistory(lines)).toEqual(['sp_crowbell']);
  });
});

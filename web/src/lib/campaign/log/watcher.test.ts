// @vitest-environment happy-dom
import { describe, expect, it } from 'vitest';
import { CampaignGuide } from '../guide/guide.svelte';
import { stepOfZone } from '../guide/steps';
import { historyOf, type LogCharacter } from '../tracking/character.svelte';
import { decodeLines, newDecoderState } from './watcher';

const at = (time: string, text: string) =>
  `2025/01/05 ${time} 1186366 3ef2336d [INFO Client 7412] ${text}`;
const area = (time: string, id: string, level: number) =>
  `2025/01/05 ${time} 1186366 3ef2336d [DEBUG Client 7412] Generating level ${level} area "${id}" with seed 1`;

describe('decoding a poll', () => {
  it.each([
    ['the English client', 'The Halani Gates'],
    ['another language', 'Le Porte di Halani'],
  ])('names the Halani Gates’ first visit as the route’s scene (%s)', (_, shown) => {
    const decoded = decodeLines(
      [area('07:10:00', 'G2_3a', 22), at('07:10:01', `[SCENE] Set Source [${shown}]`)],
      newDecoderState(),
    );
    expect(decoded.scenes.map((s) => s.scene)).toEqual(['The Halani Gates']);
    expect(decoded.lines[1]).toContain('[SCENE] Set Source [The Halani Gates]');
    const guide = new CampaignGuide();
    guide.jumpTo(stepOfZone('act2_traitor')!);
    guide.onScene(decoded.scenes[0].scene);
    expect(guide.activeZoneId).toBe('act2_halani');
  });

  it('replays a character’s first visit of the Halani Gates from its history', () => {
    const record = {
      areas: ['G2_1', 'G2_2', 'G2_3a'],
      zones: ['G2_1', 'G2_2', 'G2_3a'],
    } as LogCharacter;
    expect(historyOf(record).scenes).toEqual([
      'Vastiri Outskirts',
      "Traitor's Passage",
      'The Halani Gates',
    ]);
  });

  it('takes a player’s local chat for no spoken line', () => {
    const decoded = decodeLines(
      [
        at('06:45:18', ': jengablox (Invoker) is now level 50'),
        at('06:46:02', 'jengablox: ty'),
        at('06:46:05', 'The King in the Mists: You came back.'),
      ],
      newDecoderState(),
    );
    expect(decoded.dialogue).toEqual([
      { speaker: 'The King in the Mists', text: 'You came back.' },
    ]);
  });
});

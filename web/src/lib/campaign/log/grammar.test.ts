import { describe, expect, it } from 'vitest';
import {
  actBanner,
  areaGeneration,
  clientMessage,
  death,
  dialogueLine,
  isLogin,
  isRewardLine,
  levelUp,
  lineTime,
  passiveLine,
  sceneLine,
} from './grammar';

const T = '2026/12/30 21:04:05 1234567 abc [INFO Client 4242] ';

describe('line forms', () => {
  it.each([
    ['2026/12/30 21:04:05 x', new Date(2026, 11, 30, 21, 4, 5).getTime()],
    ['2026/1/30 21:04:05 x', null],
    ['2026/12/30 21:4:05 x', null],
    ['2026-12-30 21:04:05 x', null],
    [' 2026/12/30 21:04:05 x', null],
    ['', null],
  ])('timestamp of %j', (line, time) => expect(lineTime(line)).toBe(time));

  it('reads consecutive stamps across an hour and a day one second apart', () => {
    const a = lineTime('2026/12/30 21:59:59 x')!;
    expect(lineTime('2026/12/30 22:00:00 x')! - a).toBe(1000);
    expect(lineTime('2026/12/31 00:00:00 x')! - lineTime('2026/12/30 23:59:59 x')!).toBe(1000);
    expect(lineTime('2026/12/30 21:59:59 y')).toBe(a);
  });

  it('keeps dating lines after a short undated one that begins like a stamp', () => {
    expect(lineTime('2026')).toBeNull();
    expect(lineTime('2026/12/30 21:04:05 x')).toBe(new Date(2026, 11, 30, 21, 4, 5).getTime());
    expect(lineTime('2026/12/30 21:04:06 x')).toBe(new Date(2026, 11, 30, 21, 4, 6).getTime());
  });

  it.each([
    [`${T}: Anna (Witch) is now level 5`, ': Anna (Witch) is now level 5'],
    ['2026/12/30 21:04:05 1 2 [DEBUG Client 4242] : x', null],
    ['2026/12/30 21:04:05 1 2 [INFO Client ] : x', null],
    ['2026/12/30 21:04:05 1 2 [INFO Client 12a] : x', null],
    ['2026/12/30 21:04:05 1 2 [INFO Client 7] [INFO Client 8] x', '[INFO Client 8] x'],
  ])('client message of %j', (line, message) => expect(clientMessage(line)).toBe(message));

  // Where the page's reading is stricter than the host's scan of the same line.
  it.each([
    ['a level sign "+5" is no level', `${T}Generating level +5 area "G1_2" with seed 1`, null],
    ['a level needs a digit', `${T}Generating level  area "G1_2"`, null],
    ['any area text is taken, "g1_Town" too', `${T}Generating level 3 area "g1_Town"`, 'g1_Town'],
  ])('area generation: %s', (_, line, areaId) =>
    expect(areaGeneration(line)?.areaId ?? null).toBe(areaId),
  );

  it('reads the area level and seed', () => {
    expect(areaGeneration(`${T}Generating level 14 area "G1_4" with seed 3054916471`)).toEqual({
      areaId: 'G1_4',
      level: 14,
      seed: 3054916471,
    });
    expect(areaGeneration(`${T}Generating level 14 area "G1_4"`)?.seed).toBeNull();
  });

  it.each([
    [
      'Successfully allocated passive skill id: attack_speed5, name: x',
      { allocated: true, id: 'attack_speed5' },
    ],
    [
      'Successfully unallocated passive skill id:  life1 , name: x',
      { allocated: false, id: 'life1' },
    ],
    ['Successfully allocated passive skill id: attack_speed5', null],
    ['Successfully allocated passive skill id: , name: x', null],
  ])('passive line %j', (text, result) => expect(passiveLine(T + text)).toEqual(result));

  it.each([
    [': Anna (Witch) is now level 12', { name: 'Anna', cls: 'Witch', level: 12 }],
    [': Anna (Strega) è ora al livello 12', { name: 'Anna', cls: 'Strega', level: 12 }],
    [': Anna Bell (Witch) is now level 12', null],
    [': Anna (Wi(tch) is now level 12', { name: 'Anna', cls: 'Wi(tch', level: 12 }],
    [': Anna (Witch) is now level2 12', null],
    [': Anna (Witch) is now level 12.', null],
    ['Anna (Witch) is now level 12', null],
  ])('level-up %j', (message, result) => expect(levelUp(message)).toEqual(result));

  it.each([
    [': Anna has been slain.', 'Anna'],
    [': Anna ha perso la vita.', 'Anna'],
    [': has been slain.', null],
    ['Anna has been slain.', null],
  ])('death %j', (message, name) => expect(death(message)).toBe(name));

  it('a login is an "Async connecting to" client message that mentions login', () => {
    expect(isLogin(`${T}Async connecting to eu.login.example:6112`)).toBe(true);
    // The host's scan takes this chat line as a login; the page does not.
    expect(isLogin(`${T}#Bob: Async connecting to login, anyone?`)).toBe(false);
    expect(isLogin(`${T}Async connecting to eu.instance.example:6112`)).toBe(false);
  });

  it('scenes take the shortest name and act banners are told apart', () => {
    expect(sceneLine('x [SCENE] Set Source [The Riverbank] y]')?.name).toBe('The Riverbank');
    expect(sceneLine('x [SCENE] Set Source [The Riverbank')).toBeNull();
    expect(actBanner(' Act 3 ')).toBe(3);
    expect(actBanner('Atto 6')).toBe(6);
    expect(actBanner('Actor 3')).toBeNull();
  });

  it.each([
    [`${T}: You have received 2 Passive Skill Points.`, true],
    [`${T}: Hai RICEVUTO un punto`, true],
    [`${T}: unreceived goods`, false],
    [`${T}#Bob: I received a chaos orb`, false],
    [`[INFO Client 4242] : You have received 2 Passive Skill Points.`, false],
  ])('reward line %j', (line, yes) => expect(isRewardLine(line)).toBe(yes));

  it.each([
    [
      `${T}The King in the Mists: You came back.`,
      { speaker: 'The King in the Mists', text: 'You came back.' },
    ],
    [`${T}: Anna (Witch) is now level 12`, null],
    [`${T}@From Bob: hi`, null],
    [`${T}[Speaker]: hi`, null],
    [`${T}${'x'.repeat(61)}: hi`, null],
    [`${T}Uomo ferito: Aiutami…`, { speaker: 'Uomo ferito', text: 'Aiutami…' }],
    // What the engine and players write in the same shape is not an NPC speaking.
    [`${T}Tile hash: 3711920158`, null],
    [`${T}Doodad hash: 2290133457`, null],
    [`${T}Successfully allocated passive skill id: attack_speed7`, null],
    [`${T}Player_2: ty`, null],
    [`${T}Renly: 12345`, null],
  ])('dialogue %j', (line, result) => expect(dialogueLine(line)).toEqual(result));
});

// @vitest-environment happy-dom
import { beforeEach, describe, expect, it, vi } from 'vitest';

const host = vi.hoisted(() => ({
  store: new Map<string, string>(),
  tail: [] as ((args: { path: string; fromByte: number }) => unknown)[],
  calls: [] as string[],
}));
vi.mock('$lib/host', () => ({
  invoke: vi.fn(async (cmd: string, args: { path: string; fromByte: number }) => {
    host.calls.push(cmd);
    // The first scan's whole-file read is not what these tests look at.
    if (cmd === 'read_log_tail' && args.fromByte === 0)
      return { lines: [], file_size: 0, next_offset: 0 };
    if (cmd === 'read_log_tail') {
      const next = host.tail.shift();
      if (!next) throw 'No such file or directory (os error 2)';
      return next(args);
    }
    throw `no ${cmd}`;
  }),
  emit: vi.fn(async () => {}),
  hostStoreGet: vi.fn(async (key: string) => host.store.get(key) ?? null),
  hostStoreSet: vi.fn(async (key: string, value: string) => void host.store.set(key, value)),
  hostStoreRemove: vi.fn(async (key: string) => void host.store.delete(key)),
}));

import { handOff, LogFollow, samePath, type HandOffSinks } from './follow.svelte';
import { campaignGuide } from '../guide/guide.svelte';
import { activeCharacter, type LogCharacter } from '../tracking/character.svelte';
import type { LogChanges } from '../log/watcher';

const T = '2026/12/30 10:00:00 1 abc';

describe('hand-off of a poll', () => {
  it('hands the events on in their fixed order', () => {
    const order: string[] = [];
    const record =
      (name: string) =>
      (...args: unknown[]) => {
        order.push(`${name}${args.length && typeof args[0] === 'string' ? ` ${args[0]}` : ''}`);
      };
    const sinks: HandOffSinks = {
      areaEntered: record('area'),
      sceneToTimer: record('timer scene'),
      sceneSkipped: (areaId) => areaId === 'skip',
      sceneToGuide: record('guide scene'),
      dialogueToGuide: record('guide dialogue'),
      fillToGuide: record('fill'),
      linesToUncharted: record('uncharted'),
      areaToTimer: record('timer area'),
      levelUp: record('level-up'),
      passive: record('passive'),
      linesToSession: record('session'),
      presence: record('presence'),
      rewardCollected: record('reward'),
      rewardSteps: record('reward steps'),
      decoderZone: record('decoder'),
      characterName: () => null,
    };
    const changes = {
      areaIdEvents: [{ areaId: 'G1_2', level: 2, timeMs: 1, afterLogin: false }],
      scenes: [
        { scene: 'Clearfell', timeMs: 1, areaId: 'G1_2', areaLevel: 2 },
        { scene: 'Far', timeMs: 2, areaId: 'skip', areaLevel: 2 },
      ],
      dialogue: [{ speaker: 'Renly', text: 'Hello' }],
      levelUps: [{ name: 'Anna', cls: 'Witch', level: 3, timeMs: 1, afterLogin: false }],
      passives: [{ allocated: true, id: 'p1' }],
      lines: ['l'],
      ids: ['res_cold'],
      areaId: 'G1_2',
    } as unknown as LogChanges;
    handOff(changes, sinks);
    expect(order).toEqual([
      'area',
      'timer scene Clearfell',
      'guide scene Clearfell',
      'timer scene Far',
      'guide dialogue Renly',
      'fill',
      'uncharted',
      'timer area G1_2',
      'level-up',
      'passive',
      'session',
      'presence',
      'reward res_cold',
      'reward steps',
      'decoder G1_2',
    ]);
  });

  it('hands no line of a character of the log to the guide as spoken', () => {
    const heard: string[] = [];
    const spy = vi.spyOn(campaignGuide, 'onDialogue').mockImplementation((s) => void heard.push(s));
    activeCharacter.list = [{ name: 'jengablox' } as LogCharacter];
    const sinks = new LogFollow().sinks();
    sinks.dialogueToGuide('jengablox', 'ty');
    sinks.dialogueToGuide('The King in the Mists', 'You came back.');
    expect(heard).toEqual(['The King in the Mists']);
    spy.mockRestore();
    activeCharacter.list = [];
  });

  it.each([
    ['C:/Games/PoE2/logs/Client.txt', ' c:\\games\\poe2\\LOGS\\client.txt ', true],
    ['/a/Client.txt', '/b/Client.txt', false],
  ])('%j and %j name one file: %s', (a, b, same) => expect(samePath(a, b)).toBe(same));
});

describe('log poll', () => {
  beforeEach(() => {
    host.store.clear();
    host.tail = [];
    host.calls = [];
  });

  const tail = (lines: string[], size: number) => () => ({
    lines,
    file_size: size,
    next_offset: size,
  });

  it('drops the result of a poll that raced with an adoption', async () => {
    const follow = new LogFollow();
    host.tail.push(tail([], 100));
    await follow.adoptLogFile('/old/Client.txt');
    expect(follow.watcher?.offset).toBe(100);
    let answer!: () => void;
    host.tail.push(
      () =>
        new Promise((resolve) => {
          answer = () =>
            resolve({ lines: [`${T} [INFO Client 1] x`], file_size: 500, next_offset: 500 });
        }),
    );
    const poll = follow.pollLog();
    await vi.waitFor(() => expect(answer).toBeDefined());
    host.tail.push(tail([], 40));
    await follow.adoptLogFile('/new/Client.txt');
    answer();
    await poll;
    expect(follow.watcher?.offset).toBe(40);
    expect(JSON.parse(host.store.get('TALLOWMARK_POE2_LOG_WATCHER_V1')!).offset).toBe(40);
  });

  it('stores the watcher after a poll that read on, and renews setupTime when the log shrank', async () => {
    const follow = new LogFollow();
    host.tail.push(tail([], 100));
    await follow.adoptLogFile('/log/Client.txt');
    const setup = follow.watcher!.setupTime;
    host.tail.push(() => ({ lines: [], file_size: 10, next_offset: 10 }));
    await new Promise((r) => setTimeout(r, 5));
    await follow.pollLog();
    expect(follow.watcher?.offset).toBe(10);
    expect(follow.watcher?.setupTime).not.toBe(setup);
    expect(JSON.parse(host.store.get('TALLOWMARK_POE2_LOG_WATCHER_V1')!).offset).toBe(10);
  });

  it('three failed probes in a row show the log as unreadable; a good poll clears it', async () => {
    const follow = new LogFollow();
    host.tail.push(tail([], 100));
    await follow.adoptLogFile('/log/Client.txt');
    for (let i = 1; i <= 3; i++) {
      await follow.pollLog();
      expect(follow.probeFailures).toBe(i);
      expect(follow.logUnreadable).toBe(i >= 3);
    }
    host.tail.push(tail([], 120));
    await follow.pollLog();
    expect([follow.probeFailures, follow.logUnreadable]).toEqual([0, false]);
  });

  it('a failed watcher start shows the log as unreadable at once and leaves the poll idle', async () => {
    const follow = new LogFollow();
    await follow.adoptLogFile('/gone/Client.txt');
    expect(follow.logUnreadable).toBe(true);
    expect(follow.watcher).toBeNull();
    host.calls = [];
    await follow.pollLog();
    expect(host.calls).toEqual([]);
  });

  it('follows a stored path that has no watcher record from the end of the file', async () => {
    host.store.set('TALLOWMARK_POE2_LOG_FILE_PATH_V1', '/log/Client.txt');
    host.tail.push(tail([], 300));
    const follow = new LogFollow();
    await follow.loadGameStores();
    expect(follow.watcher?.offset).toBe(300);
    expect(follow.logUnreadable).toBe(false);
    expect(JSON.parse(host.store.get('TALLOWMARK_POE2_LOG_WATCHER_V1')!).offset).toBe(300);
    let asked = -1;
    host.tail.push((args) => ((asked = args.fromByte), tail([], 300)()));
    await follow.pollLog();
    expect(asked).toBe(300);
  });

  it('shows a stored path without a watcher record as unreadable when the file is gone', async () => {
    host.store.set('TALLOWMARK_POE2_LOG_FILE_PATH_V1', '/gone/Client.txt');
    const follow = new LogFollow();
    await follow.loadGameStores();
    expect([follow.logPath, follow.watcher, follow.logUnreadable]).toEqual([
      '/gone/Client.txt',
      null,
      true,
    ]);
  });

  it('moves a path stored under the older single key to the per-game key', async () => {
    host.store.set('TALLOWMARK_LOG_FILE_PATH_V1', '/log/Client.txt');
    const follow = new LogFollow();
    await follow.loadGameStores();
    expect(follow.logPath).toBe('/log/Client.txt');
    expect(host.store.get('TALLOWMARK_POE2_LOG_FILE_PATH_V1')).toBe('/log/Client.txt');
    expect(host.store.has('TALLOWMARK_LOG_FILE_PATH_V1')).toBe(false);
  });
});

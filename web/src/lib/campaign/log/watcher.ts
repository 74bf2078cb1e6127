// Reading the client log: the watcher record that says how far the log has been read, and the
// decoding of one poll's new lines into the events the trackers take.
import { hostStoreGet, hostStoreSet, invoke } from '$lib/host';
import { detect, type LogScanContext } from '../rewards/detect';
import { routeSceneOfArea } from '../route/route';
import { isRecord, measureSince } from '../storage';
import {
  areaGeneration,
  clientMessage,
  dialogueLine,
  isLogin,
  isPlaceholderScene,
  isTownArea,
  levelUp,
  lineTime,
  passiveLine,
  sceneLine,
} from './grammar';

/** `fromByte` that reads nothing and answers the size: 2^53 - 1. */
export const FROM_END = 9007199254740991;

export interface LogTailResult {
  lines: string[];
  file_size: number;
  next_offset: number;
}

export interface LogWatcherState {
  offset: number;
  setupTime: string;
}

export const logWatcherKey = (game: string) => `TALLOWMARK_${game.toUpperCase()}_LOG_WATCHER_V1`;
export const logPathKey = (game: string) => `TALLOWMARK_${game.toUpperCase()}_LOG_FILE_PATH_V1`;
export const LEGACY_LOG_PATH_KEY = 'TALLOWMARK_LOG_FILE_PATH_V1';

export function parseLogTail(value: unknown): LogTailResult {
  if (
    !isRecord(value) ||
    !Array.isArray(value.lines) ||
    typeof value.file_size !== 'number' ||
    typeof value.next_offset !== 'number'
  )
    throw 'read_log_tail: unexpected answer';
  return {
    lines: value.lines.filter((l): l is string => typeof l === 'string'),
    file_size: value.file_size,
    next_offset: value.next_offset,
  };
}

export async function readLogTail(path: string, fromByte: number): Promise<LogTailResult> {
  return parseLogTail(await invoke('read_log_tail', { path, fromByte }));
}

export function parseLogWatcher(text: string | null): LogWatcherState | null {
  if (text === null) return null;
  try {
    const value: unknown = JSON.parse(text);
    if (isRecord(value) && typeof value.offset === 'number' && typeof value.setupTime === 'string')
      return { offset: value.offset, setupTime: value.setupTime };
  } catch {
    // Unreadable: no watcher.
  }
  return null;
}

export async function loadLogWatcher(game: string): Promise<LogWatcherState | null> {
  return parseLogWatcher(await hostStoreGet(logWatcherKey(game)));
}

export async function startLogWatcher(path: string, game: string): Promise<LogWatcherState> {
  const tail = await readLogTail(path, FROM_END);
  const state = { offset: tail.file_size, setupTime: new Date().toISOString() };
  await hostStoreSet(logWatcherKey(game), JSON.stringify(state));
  return state;
}

const MAX_PLAYERS = 200;

/** What the decoder remembers from one poll to the next. */
export interface LogDecoderState {
  /** The area whose English name the next scene line takes. */
  sceneArea: string | null;
  lastAreaId: string | null;
  lastAreaLevel: number;
  loginBeforeArea: boolean;
  loginBeforeLevelUp: boolean;
  /** Names seen levelling up: players, whose local chat reads like a spoken line. */
  players: readonly string[];
}

export const newDecoderState = (): LogDecoderState => ({
  sceneArea: null,
  lastAreaId: null,
  lastAreaLevel: 0,
  loginBeforeArea: false,
  loginBeforeLevelUp: false,
  players: [],
});

export interface SceneEvent {
  scene: string;
  timeMs: number;
  areaId: string | null;
  areaLevel: number;
}
export interface AreaEvent {
  areaId: string;
  level: number;
  timeMs: number;
  afterLogin: boolean;
}
export interface LevelUpEvent {
  name: string;
  cls: string;
  level: number;
  timeMs: number;
  afterLogin: boolean;
}

export interface DecodedLines {
  lines: string[];
  scenes: SceneEvent[];
  areaId: string | null;
  areaIdEvents: AreaEvent[];
  dialogue: { speaker: string; text: string }[];
  levelUps: LevelUpEvent[];
  passives: { allocated: boolean; id: string }[];
}

/**
 * Decodes lines into events. Scene names are put into English, inside the lines too, from the
 * area generated before them, since the route matches the game's English names.
 */
export function decodeLines(
  raw: readonly string[],
  decoder: LogDecoderState,
  now: () => number = Date.now,
): DecodedLines {
  const out: DecodedLines = {
    lines: [],
    scenes: [],
    areaId: null,
    areaIdEvents: [],
    dialogue: [],
    levelUps: [],
    passives: [],
  };
  for (let line of raw) {
    if (isLogin(line)) {
      decoder.loginBeforeArea = true;
      decoder.loginBeforeLevelUp = true;
      out.lines.push(line);
      continue;
    }
    const area = areaGeneration(line);
    if (area) {
      const time = lineTime(line);
      decoder.sceneArea = area.areaId;
      decoder.lastAreaId = area.areaId;
      decoder.lastAreaLevel = area.level;
      out.areaId = area.areaId;
      if (time !== null) {
        out.areaIdEvents.push({
          areaId: area.areaId,
          level: area.level,
          timeMs: time,
          afterLogin: decoder.loginBeforeArea,
        });
        decoder.loginBeforeArea = false;
      }
      out.lines.push(line);
      continue;
    }
    const scene = sceneLine(line);
    if (scene) {
      const time = lineTime(line);
      let name = scene.name;
      if (!isPlaceholderScene(name) && decoder.sceneArea !== null) {
        // Only a name the route knows replaces the game's: an area-table name that is no scene
        // would leave the guide where it was.
        const english = routeSceneOfArea(decoder.sceneArea);
        if (english && english !== name) {
          line = line.slice(0, scene.start) + english + line.slice(scene.end);
          name = english;
        }
        decoder.sceneArea = null;
      }
      if (time !== null)
        out.scenes.push({
          scene: name,
          timeMs: time,
          areaId: decoder.lastAreaId,
          areaLevel: decoder.lastAreaLevel,
        });
      out.lines.push(line);
      continue;
    }
    out.lines.push(line);
    const passive = passiveLine(line);
    if (passive) {
      out.passives.push(passive);
      continue;
    }
    const message = clientMessage(line);
    const up = message !== null ? levelUp(message) : null;
    if (up) {
      const time = lineTime(line);
      out.levelUps.push({ ...up, timeMs: time ?? now(), afterLogin: decoder.loginBeforeLevelUp });
      decoder.loginBeforeLevelUp = false;
      // A new list, not a push: the caller's copy of the state must not change under it.
      if (!decoder.players.includes(up.name))
        decoder.players = [...decoder.players.slice(1 - MAX_PLAYERS), up.name];
      continue;
    }
    const said = dialogueLine(line);
    if (said && !decoder.players.includes(said.speaker)) out.dialogue.push(said);
  }
  return out;
}

export interface LogChanges extends DecodedLines {
  ids: string[];
  state: LogWatcherState;
  /** The watcher record differs from the one read from: it must be stored. */
  changed: boolean;
  context: LogScanContext;
  decoder: LogDecoderState;
}

/**
 * One poll's read. Works on copies of the context and decoder state and stores nothing: the
 * caller applies the answer only while the log it was read for is still the one followed.
 */
export async function readLogChanges(
  path: string,
  state: LogWatcherState,
  collected: ReadonlySet<string>,
  context: LogScanContext,
  decoder: LogDecoderState,
): Promise<LogChanges> {
  const started = performance.now();
  const tail = await readLogTail(path, state.offset);
  if (tail.lines.length) measureSince('log-read', started);
  const truncated = tail.file_size < state.offset;
  const next: LogWatcherState = {
    offset: tail.next_offset,
    setupTime: truncated ? new Date().toISOString() : state.setupTime,
  };
  const ctx = { ...context };
  const dec = { ...decoder };
  const decoded = decodeLines(tail.lines, dec);
  const since = Date.parse(next.setupTime);
  const ids = detect(decoded.lines, Number.isFinite(since) ? since : 0, collected, ctx);
  return {
    ...decoded,
    ids,
    state: next,
    changed: truncated || next.offset !== state.offset,
    context: ctx,
    decoder: dec,
  };
}

/** The scene of the last campaign area the log generated (towns left out), or null. */
export async function lastCampaignScene(path: string): Promise<string | null> {
  const tail = await readLogTail(path, 0);
  let scene: string | null = null;
  for (const line of tail.lines) {
    const area = areaGeneration(line);
    if (!area || isTownArea(area.areaId) || !/^G[1-6]_/.test(area.areaId)) continue;
    const name = routeSceneOfArea(area.areaId);
    if (name) scene = name;
  }
  return scene;
}

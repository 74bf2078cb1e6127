// The play session read from the game's log: play time without idle or away time, maps run,
// deaths, levels and the zones where the player spent the most time. The record is also what the
// Discord presence shows: take `sessionStats` and `SessionRecord` from this module.
import { hostStoreGet, hostStoreRemove, hostStoreSet } from '$lib/host';
import {
  afk,
  areaGeneration,
  clientMessage,
  death,
  focusChange,
  lineTime,
  levelUp,
  sceneLine,
} from '../log/grammar';
import { isRecord } from '../storage';

export const NEW_SESSION_GAP_MS = 1_800_000;
export const IDLE_GAP_MS = 600_000;
export const MAX_RUNS = 50;
export const SESSION_SAVE_MS = 20_000;
export const SESSION_UNDO_MS = 8000;
export const sessionStatsKey = (game: string) => `CW_${game.toUpperCase()}_SESSION_STATS_V1`;

export interface SessionRun {
  seed: number;
  areaId: string;
  name: string;
  level: number;
  startMs: number;
  activeMs: number;
  deaths: number;
}

export interface SessionArea {
  areaId: string;
  name: string;
  level: number;
  seed: number;
}

export interface SessionRecord {
  startMs: number;
  lastMs: number;
  activeMs: number;
  deaths: number;
  character: string | null;
  levelFrom: number | null;
  levelTo: number | null;
  zones: Record<string, { name: string; ms: number }>;
  runs: SessionRun[];
  current: SessionArea | null;
  afk: boolean;
  unfocusedSinceMs: number | null;
}

const isMap = (areaId: string) => areaId.startsWith('Map');

function newRecord(time: number): SessionRecord {
  return {
    startMs: time,
    lastMs: time,
    activeMs: 0,
    deaths: 0,
    character: null,
    levelFrom: null,
    levelTo: null,
    zones: {},
    runs: [],
    current: null,
    afk: false,
    unfocusedSinceMs: null,
  };
}

function currentRun(record: SessionRecord): SessionRun | undefined {
  const c = record.current;
  if (!c || !isMap(c.areaId)) return undefined;
  return record.runs.find((r) => r.seed === c.seed && r.areaId === c.areaId);
}

/** Folds log lines into the record (a new one when none or after a long gap); answers it. */
export function foldLines(
  start: SessionRecord | null,
  lines: readonly string[],
  characterName: string | null,
): SessionRecord | null {
  let record = start;
  for (const raw of lines) {
    const line = /\s$/.test(raw) ? raw.trimEnd() : raw;
    const time = lineTime(line);
    if (time === null) continue;
    if (!record || time - record.lastMs > NEW_SESSION_GAP_MS) record = newRecord(time);
    else if (time > record.lastMs) {
      const gap = time - record.lastMs;
      let counted = gap <= IDLE_GAP_MS && !record.afk ? gap : 0;
      if (counted > 0 && record.unfocusedSinceMs !== null)
        counted = Math.max(
          0,
          Math.min(time, record.unfocusedSinceMs + IDLE_GAP_MS) - record.lastMs,
        );
      if (counted > 0) {
        record.activeMs += counted;
        const c = record.current;
        if (c) {
          const zone = (record.zones[c.areaId] ??= { name: c.name, ms: 0 });
          zone.ms += counted;
          const run = currentRun(record);
          if (run) run.activeMs += counted;
        }
      }
      record.lastMs = time;
    }
    const focus = focusChange(line);
    if (focus) {
      if (focus === 'lost') record.unfocusedSinceMs ??= time;
      else record.unfocusedSinceMs = null;
      continue;
    }
    const area = areaGeneration(line);
    if (area && area.seed !== null) {
      record.current = {
        areaId: area.areaId,
        name: area.areaId,
        level: area.level,
        seed: area.seed,
      };
      if (
        isMap(area.areaId) &&
        !record.runs.some((r) => r.seed === area.seed && r.areaId === area.areaId)
      ) {
        record.runs.push({
          seed: area.seed,
          areaId: area.areaId,
          name: area.areaId,
          level: area.level,
          startMs: time,
          activeMs: 0,
          deaths: 0,
        });
        if (record.runs.length > MAX_RUNS) record.runs.shift();
      }
      continue;
    }
    const scene = sceneLine(line);
    if (scene) {
      const c = record.current;
      if (scene.name !== '(null)' && c && c.name === c.areaId) {
        c.name = scene.name;
        if (record.zones[c.areaId]) record.zones[c.areaId].name = scene.name;
        const run = currentRun(record);
        if (run) run.name = scene.name;
      }
      continue;
    }
    const message = clientMessage(line);
    if (message === null) continue;
    const away = afk(message);
    if (away !== null) {
      record.afk = away;
      continue;
    }
    const tracked = characterName ?? record.character;
    const dead = death(message);
    if (dead !== null) {
      if (tracked && dead !== tracked) continue;
      record.deaths++;
      const run = currentRun(record);
      if (run) run.deaths++;
      continue;
    }
    const up = levelUp(message);
    if (up) {
      if (tracked && up.name !== tracked) continue;
      record.character = up.name;
      record.levelFrom ??= up.level - 1;
      record.levelTo = up.level;
    }
  }
  return record;
}

export function parseSessionRecord(text: string | null): SessionRecord | null {
  if (text === null) return null;
  try {
    const value: unknown = JSON.parse(text);
    if (!isRecord(value) || typeof value.startMs !== 'number' || typeof value.lastMs !== 'number')
      return null;
    const base = newRecord(value.startMs);
    return {
      ...base,
      ...(value as Partial<SessionRecord>),
      zones: isRecord(value.zones) ? (value.zones as SessionRecord['zones']) : {},
      runs: Array.isArray(value.runs) ? (value.runs as SessionRun[]) : [],
    };
  } catch {
    return null;
  }
}

export class SessionStatsStore {
  /** The current session; replaced whole on every change, so views see it at once. */
  current = $state.raw<SessionRecord | null>(null);
  canUndo = $state(false);
  game: string | null = null;
  #undo: SessionRecord | null = null;
  #undoTimer: ReturnType<typeof setTimeout> | undefined;
  #saveTimer: ReturnType<typeof setTimeout> | undefined;
  #dirty = false;

  async selectGame(game: string): Promise<void> {
    if (game === this.game) return;
    this.game = game;
    this.current = null;
    this.#dropUndo();
    const text = await hostStoreGet(sessionStatsKey(game));
    if (this.game !== game) return;
    const record = parseSessionRecord(text);
    if (record) this.current = record;
  }

  applyLines(lines: readonly string[], characterName: string | null): void {
    if (!this.game || !lines.length) return;
    const copy = this.current ? structuredClone($state.snapshot(this.current)) : null;
    const next = foldLines(copy as SessionRecord | null, lines, characterName);
    if (!next) return;
    this.current = next;
    this.#scheduleSave();
  }

  #scheduleSave(): void {
    this.#dirty = true;
    if (this.#saveTimer !== undefined) return;
    this.#saveTimer = setTimeout(() => {
      this.#saveTimer = undefined;
      if (!this.#dirty || !this.game || !this.current) return;
      this.#dirty = false;
      void hostStoreSet(sessionStatsKey(this.game), JSON.stringify(this.current));
    }, SESSION_SAVE_MS);
  }

  #dropUndo(): void {
    clearTimeout(this.#undoTimer);
    this.#undo = null;
    this.canUndo = false;
  }

  reset(): void {
    if (!this.current || !this.game) return;
    this.#undo = this.current;
    this.canUndo = true;
    this.current = null;
    this.#dirty = false;
    void hostStoreRemove(sessionStatsKey(this.game));
    clearTimeout(this.#undoTimer);
    this.#undoTimer = setTimeout(() => this.#dropUndo(), SESSION_UNDO_MS);
  }

  undo(): void {
    const held = this.#undo;
    if (!held || !this.game) return;
    this.#dropUndo();
    this.current = held;
    void hostStoreSet(sessionStatsKey(this.game), JSON.stringify(held));
  }

  averagePerMap(): number | null {
    const runs = (this.current?.runs ?? []).filter((r) => r.activeMs > 0);
    return runs.length ? runs.reduce((sum, r) => sum + r.activeMs, 0) / runs.length : null;
  }

  topZones(n = 5): { areaId: string; name: string; ms: number }[] {
    const zones = Object.entries(this.current?.zones ?? {}).map(([areaId, z]) => ({
      areaId,
      ...z,
    }));
    return zones.sort((a, b) => b.ms - a.ms).slice(0, n);
  }
}

export const sessionStats = new SessionStatsStore();

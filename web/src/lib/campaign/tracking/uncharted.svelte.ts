// Areas of acts the route has no zones for (the interludes): their names and levels, learnt from
// the log, so the heads-up widget can still say where the player is.
import { areaGeneration, isPlaceholderScene, isTownArea, sceneLine } from '../log/grammar';
import { ROUTE } from '../route/route';
import { isRecord, readLocalJson, writeLocalJson } from '../storage';

export const UNCHARTED_KEY = 'CW_UNCHARTED_AREAS_V1';

/** The act number of an area outside the route's acts: interlude n is act 104 + n. */
export function unchartedAct(areaId: string): number | null {
  const interlude = /^P(\d+)_/.exec(areaId);
  if (interlude) return 104 + Number(interlude[1]);
  const campaign = /^G(\d+)_/.exec(areaId);
  if (campaign && !ROUTE.some((a) => a.number === Number(campaign[1]))) return Number(campaign[1]);
  return null;
}

export interface UnchartedArea {
  id: string;
  name: string;
  level: number;
  town: boolean;
  act: number;
}

export class UnchartedAreas {
  areas = $state.raw<Record<string, { name: string; level: number }>>({});
  #loaded = false;

  #load(): void {
    if (this.#loaded) return;
    this.#loaded = true;
    const value = readLocalJson(UNCHARTED_KEY);
    if (!isRecord(value)) return;
    const areas: Record<string, { name: string; level: number }> = {};
    for (const [id, entry] of Object.entries(value))
      if (isRecord(entry) && typeof entry.name === 'string')
        areas[id] = { name: entry.name, level: typeof entry.level === 'number' ? entry.level : 0 };
    this.areas = areas;
  }

  learn(lines: readonly string[]): void {
    this.#load();
    let pending: { id: string; level: number } | null = null;
    let next: Record<string, { name: string; level: number }> | null = null;
    for (const line of lines) {
      const area = areaGeneration(line);
      if (area) {
        pending =
          unchartedAct(area.areaId) !== null ? { id: area.areaId, level: area.level } : null;
        continue;
      }
      const scene = sceneLine(line);
      if (!scene || !pending || isPlaceholderScene(scene.name)) continue;
      const known = (next ?? this.areas)[pending.id];
      if (!known || known.name !== scene.name || known.level !== pending.level) {
        next ??= { ...this.areas };
        next[pending.id] = { name: scene.name, level: pending.level };
      }
      pending = null;
    }
    if (next) {
      this.areas = next;
      writeLocalJson(UNCHARTED_KEY, next);
    }
  }

  current(lastArea: string | null): UnchartedArea | null {
    this.#load();
    if (!lastArea) return null;
    const act = unchartedAct(lastArea);
    if (act === null) return null;
    const known = this.areas[lastArea];
    return {
      id: lastArea,
      name: known?.name ?? '',
      level: known?.level ?? 0,
      town: isTownArea(lastArea),
      act,
    };
  }
}

export const unchartedAreas = new UnchartedAreas();

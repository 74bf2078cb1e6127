// Where the campaign guide stands on its chain of steps, moved by the scenes and dialogue that the
// log shows (auto-progress), per character.
import {
  LAST_REQUIRED,
  OBJECTIVE_ZONE,
  ROUTE,
  canonicalScene,
  sideObjectiveOf,
} from '../route/route';
import {
  isRecord,
  readLocal,
  readLocalJson,
  removeLocal,
  writeLocal,
  writeLocalJson,
} from '../storage';
import {
  STEPS,
  isTownScene,
  isTrialScene,
  matchScene,
  normalise,
  sceneOf,
  stepOfObjective,
  stepOfZone,
} from './steps';

export const GUIDE_POS_KEY = 'TALLOWMARK_CAMPAIGN_AUTO_PROGRESS_POS_V2';
export const GUIDE_POS_BY_CHARACTER_KEY = 'TALLOWMARK_CAMPAIGN_AUTO_PROGRESS_POS_BY_CHARACTER_V1';
export const GUIDE_ENABLED_KEY = 'TALLOWMARK_CAMPAIGN_AUTO_PROGRESS_ENABLED_V1';
export const GUIDE_EDGE_KEY = 'TALLOWMARK_CAMPAIGN_AUTO_PROGRESS_EDGE_V1';

const LAST = STEPS.length - 1;

interface PositionRecord {
  zoneId: string;
  objectiveId: string | null;
}

function recordOf(i: number): PositionRecord {
  const step = STEPS[i];
  return { zoneId: step.zoneId, objectiveId: step.kind === 'dialogue' ? step.objectiveId : null };
}

/** A stored record as a step: its objective's dialogue step, else its zone's first step, else 0. */
export function positionFrom(value: unknown): number | undefined {
  if (!isRecord(value)) return undefined;
  if (typeof value.objectiveId === 'string') {
    const step = stepOfObjective(value.objectiveId);
    if (step !== undefined) return step;
  }
  return (typeof value.zoneId === 'string' && stepOfZone(value.zoneId)) || 0;
}

function readByCharacter(): Record<string, unknown> {
  const value = readLocalJson(GUIDE_POS_BY_CHARACTER_KEY);
  return isRecord(value) ? value : {};
}

export class CampaignGuide {
  position = $state(0);
  enabled = $state(true);
  complete = $state(false);
  reached = $state<number | null>(null);
  held = $state.raw<{ at: number; from: number } | null>(null);
  sideObjective = $state<string | null>(null);
  name = $state<string | null>(null);
  #loaded = false;

  get activeZoneId(): string | null {
    return STEPS[this.position]?.zoneId ?? null;
  }
  get activeObjectiveId(): string | null {
    const step = STEPS[this.position];
    return step?.kind === 'dialogue' ? step.objectiveId : null;
  }
  get sideObjectiveId(): string | null {
    return this.enabled ? this.sideObjective : null;
  }
  get sideZoneId(): string | null {
    const id = this.sideObjectiveId;
    return id ? (OBJECTIVE_ZONE.get(id) ?? null) : null;
  }
  #heldOrigin(): number | null {
    return this.held && this.held.at === this.position ? this.held.from : null;
  }
  get heldZoneId(): string | null {
    const from = this.#heldOrigin();
    return from === null ? null : STEPS[from].zoneId;
  }
  get heldObjectiveId(): string | null {
    const from = this.#heldOrigin();
    const step = from === null ? undefined : STEPS[from];
    return step?.kind === 'dialogue' ? step.objectiveId : null;
  }
  get reachedZoneId(): string | null {
    return this.reached === null ? null : STEPS[this.reached].zoneId;
  }
  get reachedObjectiveId(): string | null {
    const step = this.reached === null ? undefined : STEPS[this.reached];
    return step?.kind === 'dialogue' ? step.objectiveId : null;
  }
  edgeIndexForZone(zoneId: string): number | undefined {
    return stepOfZone(zoneId);
  }
  edgeIndexForObjective(objectiveId: string): number | undefined {
    return stepOfObjective(objectiveId);
  }

  load(): void {
    if (this.#loaded) return;
    this.#loaded = true;
    this.enabled = readLocal(GUIDE_ENABLED_KEY) !== 'false';
    const stored = positionFrom(readLocalJson(GUIDE_POS_KEY));
    if (stored !== undefined) {
      this.position = stored;
      return;
    }
    const edge = readLocalJson(GUIDE_EDGE_KEY);
    if (isRecord(edge) && typeof edge.activeEdgeIndex === 'number') {
      // The older record counted the route's zones that have a scene name.
      const zones = ROUTE.flatMap((a) => a.zones).filter((z) => z.scene);
      const zone = zones[edge.activeEdgeIndex];
      this.#setPosition((zone && stepOfZone(zone.id)) || 0);
      removeLocal(GUIDE_EDGE_KEY);
    }
  }

  #setPosition(i: number): void {
    this.position = i;
    const record = recordOf(i);
    writeLocalJson(GUIDE_POS_KEY, record);
    if (this.name) {
      const map = readByCharacter();
      map[this.name] = record;
      writeLocalJson(GUIDE_POS_BY_CHARACTER_KEY, map);
    }
  }

  #raiseReached(i: number): void {
    if (this.reached === null || i > this.reached) this.reached = i;
  }

  /** The step two scene steps back from `origin`, counting the origin itself. */
  #secondSceneBack(origin: number): string | undefined {
    let met = 0;
    for (let i = origin; i >= 0; i--) {
      if (STEPS[i].kind !== 'scene') continue;
      if (++met === 2) return sceneOf(i);
    }
    return undefined;
  }

  #decideHold(from: number, at: number, leaving: number): void {
    const scene = sceneOf(at);
    const held = this.held;
    if (at > from && scene !== undefined) {
      const townAgain =
        isTownScene(scene) && STEPS.findIndex((s, i) => sceneOf(i) === scene) !== at;
      if (townAgain || isTrialScene(scene)) {
        const step = STEPS[from];
        const exempt =
          step.kind === 'dialogue' &&
          lastRequired(step.zoneId) === step.objectiveId &&
          STEPS.slice(from + 1, at).every(
            (s) => s.kind === 'dialogue' && s.objectiveId === step.objectiveId,
          );
        if (!exempt) {
          this.held = { at, from };
          return;
        }
      }
    }
    if (
      held &&
      held.at === leaving &&
      at > leaving &&
      scene !== undefined &&
      scene === this.#secondSceneBack(held.from)
    ) {
      this.held = { at, from: held.from };
      return;
    }
    this.held = null;
  }

  /** One scene's move of the position; answers whether it moved. */
  #sceneMove(name: string): boolean {
    const scene = canonicalScene(name);
    const position = this.position;
    let from = position;
    let target: number | null;
    const held = this.held;
    if (held && held.at === position && isTrialScene(sceneOf(position) ?? '') && held.from !== 0) {
      from = held.from;
      target = matchScene(name, from);
      if (target === null) {
        const first = stepOfZone(STEPS[from].zoneId);
        if (first !== undefined && sceneOf(first) === scene) target = first;
      }
    } else target = matchScene(name, position);
    if (target === null && isTownScene(scene) && this.reached !== null && this.reached > position) {
      let nearest = this.reached;
      while (nearest > 0 && STEPS[nearest].kind !== 'scene') nearest--;
      if (sceneOf(nearest) === scene) {
        target = this.reached;
        from = nearest;
        for (let i = nearest - 1; i >= 0; i--)
          if (STEPS[i].kind === 'scene') {
            from = i;
            break;
          }
      }
    }
    if (target === null) return false;
    this.#decideHold(from, target, position);
    this.#setPosition(target);
    if (!isTrialScene(sceneOf(target) ?? '')) this.#raiseReached(target);
    return true;
  }

  onScene(name: string): void {
    if (!this.enabled) return;
    const side = sideObjectiveOf(name);
    this.sideObjective = side ?? null;
    if (side) return;
    this.#sceneMove(name);
  }

  onDialogue(speaker: string, text: string): void {
    if (!this.enabled) return;
    const who = normalise(speaker);
    const said = normalise(text);
    if (!who || !said) return;
    const act = STEPS[this.position]?.act;
    let scenes = 0;
    for (let i = this.position + 1; i < STEPS.length; i++) {
      const step = STEPS[i];
      if (step.kind === 'scene') {
        scenes++;
        if (step.act !== act && scenes > 10) return;
        continue;
      }
      if (step.speaker === who && said.startsWith(step.text)) {
        this.#setPosition(i);
        this.#raiseReached(i);
        return;
      }
    }
  }

  /** Replays scene names from `start`; null when none of them is a known scene but a town. */
  #replay(scenes: readonly string[], start: number): number | null {
    const known = scenes.some((name) => {
      const scene = canonicalScene(name);
      return !isTownScene(scene) && STEPS.some((s, i) => sceneOf(i) === scene);
    });
    if (!known) return null;
    this.reached = start;
    this.position = start;
    for (const name of scenes) this.#sceneMove(name);
    return this.position;
  }

  #markEver(ever: readonly string[]): void {
    if (this.reached === null) return;
    let at = 0;
    for (const name of ever) {
      const next = matchScene(name, at);
      if (next !== null) at = next;
      if (!isTrialScene(sceneOf(at) ?? '')) this.#raiseReached(at);
    }
    this.#raiseReached(this.position);
  }

  #place(scenes: readonly string[], past: boolean, ever: readonly string[], stored?: number): void {
    this.held = null;
    const before = this.position;
    if (this.enabled && past) {
      this.complete = true;
      const end = this.#replay(scenes, LAST) ?? LAST;
      this.reached = null;
      this.#setPosition(end);
    } else {
      this.complete = false;
      const replayed = this.enabled ? this.#replay(scenes, 0) : null;
      this.position = before;
      let next: number;
      if (stored !== undefined)
        next =
          replayed !== null && STEPS[replayed].zoneId !== STEPS[stored].zoneId ? replayed : stored;
      else next = replayed ?? 0;
      this.#setPosition(next);
    }
    this.#markEver(ever);
  }

  follow(
    name: string,
    scenes: readonly string[],
    replay: boolean,
    past: boolean,
    ever: readonly string[],
  ): void {
    if (name === this.name) return;
    this.reached = null;
    this.sideObjective = null;
    this.name = name;
    if (!replay) {
      this.complete = false;
      this.#setPosition(this.position);
      return;
    }
    const stored = name ? positionFrom(readByCharacter()[name]) : undefined;
    this.#place(scenes, past, ever, stored);
  }

  rebuild(scenes: readonly string[], past: boolean, ever: readonly string[]): void {
    this.reached = null;
    this.sideObjective = null;
    this.#place(scenes, past, ever);
  }

  rename(name: string): void {
    this.name = name;
    this.#setPosition(this.position);
  }

  markEverVisited(ever: readonly string[]): void {
    if (!this.enabled) {
      this.reached = null;
      return;
    }
    this.reached = this.position;
    this.#markEver(ever);
  }

  markComplete(): void {
    if (!this.enabled) return;
    this.complete = true;
    this.reached = null;
    this.#setPosition(LAST);
  }

  jumpTo(step: number): void {
    if (!Number.isInteger(step) || step < 0 || step > LAST) return;
    this.held = null;
    this.sideObjective = null;
    this.#setPosition(step);
  }

  resetGuide(): void {
    this.complete = false;
    this.held = null;
    this.sideObjective = null;
    this.#setPosition(0);
  }

  setEnabled(on: boolean): void {
    this.enabled = on;
    writeLocal(GUIDE_ENABLED_KEY, on ? 'true' : 'false');
  }

  isFarAhead(sceneName: string): boolean {
    const scene = canonicalScene(sceneName);
    if (!this.enabled || this.complete || this.reached === null || isTownScene(scene)) return false;
    const from = Math.max(this.reached, this.position);
    let count = 0;
    for (let i = from + 1; i < STEPS.length; i++) {
      if (STEPS[i].kind !== 'scene') continue;
      count++;
      if (sceneOf(i) === scene) return STEPS[i].act !== STEPS[from].act && count > 10;
    }
    return false;
  }
}

const lastRequired = (zoneId: string) => LAST_REQUIRED.get(zoneId);

/** An area beyond the campaign: the interludes, the endgame town and maps. */
export function isBeyondCampaign(areaId: string): boolean {
  return /^P\d+_/.test(areaId) || areaId === 'G_Endgame_Town' || areaId.startsWith('Map');
}

export const campaignGuide = new CampaignGuide();

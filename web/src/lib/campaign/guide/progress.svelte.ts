// The campaign objectives the followed character has done, ticked by hand, by the guide's
// position and by rewards read from the log.
import { SvelteSet } from 'svelte/reactivity';
import {
  FLAT_OBJECTIVES,
  OBJECTIVE_INDEX,
  OBJECTIVES_BY_LOG_REWARD,
  type FlatObjective,
} from '../route/route';
import {
  isRecord,
  readLocal,
  readLocalJson,
  stringArray,
  writeLocal,
  writeLocalJson,
} from '../storage';
import { campaignGuide, type CampaignGuide } from './guide.svelte';
import { STEPS } from './steps';

export const PROGRESS_KEY = 'TALLOWMARK_CAMPAIGN_PROGRESS_V1';
export const PROGRESS_FILLED_KEY = 'CW_CAMPAIGN_PROGRESS_FILLED_V1';
export const PROGRESS_BY_CHARACTER_KEY = 'CW_CAMPAIGN_PROGRESS_BY_CHARACTER_V1';
/** Shared with the panel's display state; the progress store reads only its old completions. */
export const GUIDE_STATE_KEY = 'CAMPAIGN_GUIDE_STATE_V1';
export const SHOW_OPTIONAL_KEY = 'TALLOWMARK_CAMPAIGN_SHOW_OPTIONAL_V1';
export const ACT_UNDO_MS = 8000;

interface Entry {
  completed: string[];
  filled: string[];
}

function readMap(): Record<string, Entry> {
  const value = readLocalJson(PROGRESS_BY_CHARACTER_KEY);
  if (!isRecord(value)) return {};
  const map: Record<string, Entry> = {};
  for (const [name, entry] of Object.entries(value))
    if (isRecord(entry))
      map[name] = { completed: stringArray(entry.completed), filled: stringArray(entry.filled) };
  return map;
}

interface ActOperation {
  act: number;
  done: boolean;
  ids: string[];
  before: string[];
}

export class CampaignProgress {
  readonly completed = new SvelteSet<string>();
  readonly filled = new SvelteSet<string>();
  showOptional = $state(true);
  /** Bumped when what counts as the next objective may have changed without a tick. */
  shownVersion = $state(0);
  actOperation = $state.raw<ActOperation | null>(null);
  #undo: string[] = [];
  #name: string | null = null;
  #loaded = false;
  #actTimer: ReturnType<typeof setTimeout> | undefined;

  constructor(private readonly guide: CampaignGuide) {}

  get name(): string | null {
    return this.#name;
  }

  load(): void {
    if (this.#loaded) return;
    this.#loaded = true;
    this.showOptional = readLocal(SHOW_OPTIONAL_KEY) !== 'false';
    this.filled.clear();
    stringArray(readLocalJson(PROGRESS_FILLED_KEY)).forEach((id) => this.filled.add(id));
    const stored = readLocalJson(PROGRESS_KEY);
    if (stored !== undefined) {
      stringArray(stored).forEach((id) => this.completed.add(id));
      return;
    }
    const old = readLocalJson(GUIDE_STATE_KEY);
    if (isRecord(old) && Array.isArray(old.completedObjectives)) {
      stringArray(old.completedObjectives).forEach((id) => this.completed.add(id));
      this.#save();
    }
  }

  #replace(entry: Entry | undefined): void {
    this.completed.clear();
    this.filled.clear();
    entry?.completed.forEach((id) => this.completed.add(id));
    entry?.filled.forEach((id) => this.filled.add(id));
  }

  #save(): void {
    const entry = { completed: [...this.completed], filled: [...this.filled] };
    if (this.#name) {
      const map = readMap();
      map[this.#name] = entry;
      writeLocalJson(PROGRESS_BY_CHARACTER_KEY, map);
    } else {
      writeLocalJson(PROGRESS_KEY, entry.completed);
      writeLocalJson(PROGRESS_FILLED_KEY, entry.filled);
    }
  }

  followCharacter(name: string, restart = false): void {
    if (name === this.#name) return;
    const previous = this.#name;
    const map = readMap();
    // The unnamed progress is a new character's, never one that comes back to its own.
    const adopt =
      !!name &&
      (restart || !Object.hasOwn(map, name)) &&
      (previous === '' || (previous === null && Object.keys(map).length === 0));
    if (!adopt) this.#replace(restart ? undefined : map[name]);
    this.#name = name;
    this.#undo = [];
    this.#clearAct();
    this.#save();
  }

  renameCharacter(name: string): void {
    this.#name = name;
    this.#save();
  }

  /** The flat-list index the guide stands at: objectives before it count as passed. */
  guideIndex(): number | null {
    const guide = this.guide;
    if (guide.complete) return FLAT_OBJECTIVES.length;
    const held = guide.held && guide.held.at === guide.position ? STEPS[guide.held.from] : null;
    const step = held ?? STEPS[guide.position];
    if (!step) return null;
    const objective = step.kind === 'dialogue' ? step.objectiveId : null;
    if (objective !== null && OBJECTIVE_INDEX.has(objective))
      return OBJECTIVE_INDEX.get(objective)!;
    const first = FLAT_OBJECTIVES.findIndex((o) => o.zoneId === step.zoneId);
    return first < 0 ? null : first;
  }

  fillToGuide(): number {
    const end = this.guideIndex();
    if (end === null) return 0;
    let count = 0;
    for (let i = 0; i < end; i++) {
      const o = FLAT_OBJECTIVES[i];
      if (o.optional || this.filled.has(o.id)) continue;
      this.filled.add(o.id);
      this.completed.add(o.id);
      if (this.actOperation && !this.actOperation.before.includes(o.id))
        this.actOperation = { ...this.actOperation, before: [...this.actOperation.before, o.id] };
      count++;
    }
    if (count) this.#save();
    return count;
  }

  forgetPastReached(all: boolean): number {
    const guide = this.guide;
    if (guide.complete || guide.reached === null) return 0;
    const objective = guide.reachedObjectiveId;
    const from =
      objective !== null && OBJECTIVE_INDEX.has(objective)
        ? OBJECTIVE_INDEX.get(objective)!
        : FLAT_OBJECTIVES.findIndex((o) => o.zoneId === guide.reachedZoneId);
    if (from < 0) return 0;
    let count = 0;
    for (let i = from; i < FLAT_OBJECTIVES.length; i++) {
      const o = FLAT_OBJECTIVES[i];
      if (this.filled.has(o.id)) {
        this.filled.delete(o.id);
        this.completed.delete(o.id);
        count++;
      } else if (all && !o.optional && this.completed.has(o.id)) {
        this.completed.delete(o.id);
        count++;
      }
    }
    if (count) this.#save();
    return count;
  }

  refill(): number {
    this.forgetPastReached(true);
    const end = this.guideIndex() ?? 0;
    for (let i = 0; i < end; i++) this.filled.delete(FLAT_OBJECTIVES[i].id);
    const count = this.fillToGuide();
    this.#save();
    return count;
  }

  has(id: string): boolean {
    return this.completed.has(id);
  }

  toggle(id: string): void {
    if (this.completed.has(id)) {
      this.completed.delete(id);
      this.filled.delete(id);
    } else this.completed.add(id);
    this.#save();
  }

  setMany(ids: readonly string[], done: boolean): void {
    for (const id of ids) {
      if (done) this.completed.add(id);
      else {
        this.completed.delete(id);
        this.filled.delete(id);
      }
    }
    this.#save();
  }

  resetAll(): void {
    this.completed.clear();
    this.filled.clear();
    this.#undo = [];
    this.#clearAct();
    this.#save();
  }

  tickRewardSteps(rewardIds: readonly string[]): number {
    let count = 0;
    for (const reward of rewardIds)
      for (const id of OBJECTIVES_BY_LOG_REWARD.get(reward) ?? [])
        if (!this.completed.has(id)) {
          this.completed.add(id);
          count++;
        }
    if (count) this.#save();
    return count;
  }

  #clearAct(): void {
    clearTimeout(this.#actTimer);
    this.#actTimer = undefined;
    this.actOperation = null;
  }

  setAct(act: number, ids: readonly string[], done: boolean): void {
    const pending = this.actOperation;
    const before =
      pending && pending.act === act ? pending.before : ids.filter((id) => this.completed.has(id));
    this.setMany(ids, done);
    clearTimeout(this.#actTimer);
    this.actOperation = { act, done, ids: [...ids], before };
    this.#actTimer = setTimeout(() => this.#clearAct(), ACT_UNDO_MS);
  }

  get actUndo(): ActOperation | null {
    return this.actOperation;
  }

  undoAct(): void {
    const op = this.actOperation;
    if (!op) return;
    for (const id of op.ids) {
      if (op.before.includes(id)) this.completed.add(id);
      else {
        this.completed.delete(id);
        this.filled.delete(id);
      }
    }
    this.#clearAct();
    this.#save();
  }

  setShowOptional(on: boolean): void {
    this.showOptional = on;
    writeLocal(SHOW_OPTIONAL_KEY, on ? 'true' : 'false');
    this.shownChanged();
  }

  shownChanged(): void {
    this.shownVersion++;
  }

  hidden(o: FlatObjective): boolean {
    return o.league || (o.optional && !this.showOptional);
  }

  peekNext(): string | null {
    void this.shownVersion;
    const guide = this.guide;
    if (guide.enabled && guide.complete) return null;
    let start = 0;
    if (guide.enabled) {
      const first = FLAT_OBJECTIVES.findIndex((o) => o.zoneId === guide.activeZoneId);
      if (first >= 0) start = first;
    }
    const n = FLAT_OBJECTIVES.length;
    for (let k = 0; k < n; k++) {
      const o = FLAT_OBJECTIVES[(start + k) % n];
      if (!this.hidden(o) && !this.completed.has(o.id)) return o.id;
    }
    return null;
  }

  completeNext(): string | null {
    const id = this.peekNext();
    if (id === null) return null;
    this.completed.add(id);
    this.#undo.push(id);
    this.#save();
    return id;
  }

  undoLast(): string | null {
    while (this.#undo.length) {
      const id = this.#undo.pop()!;
      if (this.completed.has(id)) {
        this.completed.delete(id);
        this.filled.delete(id);
        this.#save();
        return id;
      }
    }
    for (let i = FLAT_OBJECTIVES.length - 1; i >= 0; i--) {
      const o = FLAT_OBJECTIVES[i];
      if (!this.hidden(o) && this.completed.has(o.id)) {
        this.completed.delete(o.id);
        this.filled.delete(o.id);
        this.#save();
        return o.id;
      }
    }
    return null;
  }
}

export const campaignProgress = new CampaignProgress(campaignGuide);

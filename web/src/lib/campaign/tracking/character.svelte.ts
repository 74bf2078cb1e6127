// The active character: the one the guide follows. Chosen from the host's scan of the whole log
// when a log is set, then kept up to date from the live events of each poll.
import { invoke } from '$lib/host';
import { isBeyondCampaign, campaignGuide, type CampaignGuide } from '../guide/guide.svelte';
import { campaignProgress, type CampaignProgress } from '../guide/progress.svelte';
import { isHideoutArea, isTownArea, lineTime } from '../log/grammar';
import { fromHistory } from '../rewards/detect';
import { permanentRewards, type PermanentRewardsStore } from '../rewards/store.svelte';
import { AREA_NAMES, routeSceneOfArea, sceneNamesOf } from '../route/route';
import { isRecord, readLocalJson, stringArray, writeLocal, writeLocalJson } from '../storage';

export const FIRST_AREA = 'G1_1';
export const LEVEL_MARGIN = 15;
export const RENAMED_KEY = 'CW_CHARACTER_RENAMED_V1';
export const TWINS_KEY = 'CW_CHARACTER_TWINS_V1';
export const activeCharacterKey = (game: string) =>
  `TALLOWMARK_${game.toUpperCase()}_ACTIVE_CHARACTER_V1`;

export interface LogCharacter {
  name: string;
  class: string;
  level: number;
  lastSeen: string;
  areas: string[];
  zones: string[];
  rewards: string[];
  passives: string[];
  own: boolean;
  named: boolean;
  party: boolean;
}

export interface ActiveCharacter {
  name: string;
  cls: string;
  level: number;
  chosenAt?: string;
}

export function parseLogCharacters(value: unknown): LogCharacter[] {
  if (!Array.isArray(value)) throw 'log_characters: not a list';
  return value.filter(isRecord).map((r) => ({
    name: typeof r.name === 'string' ? r.name : '',
    class: typeof r.class === 'string' ? r.class : '',
    level: typeof r.level === 'number' ? r.level : 0,
    lastSeen: typeof r.lastSeen === 'string' ? r.lastSeen : '',
    areas: stringArray(r.areas),
    zones: stringArray(r.zones),
    rewards: stringArray(r.rewards),
    passives: stringArray(r.passives),
    own: r.own === true,
    named: r.named === true,
    party: r.party === true,
  }));
}

function parseActive(value: unknown): ActiveCharacter | null {
  if (!isRecord(value) || typeof value.name !== 'string' || !value.name) return null;
  const active: ActiveCharacter = {
    name: value.name,
    cls: typeof value.cls === 'string' ? value.cls : '',
    level: typeof value.level === 'number' ? value.level : 0,
  };
  if (typeof value.chosenAt === 'string') active.chosenAt = value.chosenAt;
  return active;
}

const emptyRecord = (name: string, cls: string, level: number): LogCharacter => ({
  name,
  class: cls,
  level,
  lastSeen: '',
  areas: [],
  zones: [],
  rewards: [],
  passives: [],
  own: false,
  named: false,
  party: false,
});

/** The character's history as the guide reads it. */
export function historyOf(record: LogCharacter): {
  scenes: string[];
  past: boolean;
  ever: string[];
} {
  const history = record.zones.length ? record.zones : record.areas;
  const past = history.some(isBeyondCampaign);
  let after = record.areas;
  if (past) {
    let last = -1;
    record.areas.forEach((a, i) => isBeyondCampaign(a) && (last = i));
    after = record.areas.slice(last + 1);
  }
  return { scenes: sceneNamesOf(after), past, ever: sceneNamesOf(record.zones) };
}

type Listener = (name: string, previous?: string) => void;

export class ActiveCharacterStore {
  active = $state.raw<ActiveCharacter | null>(null);
  list = $state.raw<LogCharacter[]>([]);
  /** Bumped when a record of the list changed in place. */
  version = $state(0);
  game = '';
  counts = new Map<string, number>();
  partyNames = new Set<string>();
  previous: ActiveCharacter | null = null;
  identifiedByLog = false;
  afterLoginArea = false;
  awaitingNew = false;
  freshEntry = false;
  newOwnName: string | null = null;
  firstAreaTime = 0;
  scanStartedAt = 0;
  scanPath = '';
  #listeners = new Set<Listener>();

  constructor(
    private readonly guide: CampaignGuide,
    private readonly progress: CampaignProgress,
    private readonly rewards: PermanentRewardsStore,
    private readonly now: () => number = Date.now,
  ) {}

  get current(): ActiveCharacter | null {
    return this.active;
  }

  record(name: string): LogCharacter | undefined {
    return this.list.find((c) => c.name === name);
  }

  get passives(): string[] {
    void this.version;
    return (this.active && this.record(this.active.name)?.passives) || [];
  }

  get lastArea(): string | null {
    void this.version;
    const areas = this.active ? this.record(this.active.name)?.areas : undefined;
    return areas?.length ? areas[areas.length - 1] : null;
  }

  onChange(listener: Listener): () => void {
    this.#listeners.add(listener);
    return () => this.#listeners.delete(listener);
  }

  #saved = '';

  #save(): void {
    if (!this.game) return;
    const text = JSON.stringify(this.active);
    if (text === this.#saved) return;
    this.#saved = text;
    writeLocal(activeCharacterKey(this.game), text);
  }

  #touch(): void {
    this.version++;
  }

  selectGame(game: string): void {
    if (game === this.game) return;
    this.game = game;
    this.counts.clear();
    this.partyNames.clear();
    this.#clearFlags();
    this.list = [];
    this.active = parseActive(readLocalJson(activeCharacterKey(game)));
    if (this.active) this.counts.set(this.active.name, 1);
  }

  #clearFlags(): void {
    this.identifiedByLog = false;
    this.afterLoginArea = false;
    this.awaitingNew = false;
    this.freshEntry = false;
    this.newOwnName = null;
  }

  async #scan(path: string): Promise<LogCharacter[]> {
    const list = parseLogCharacters(await invoke('log_characters', { path }));
    const renamed = readLocalJson(RENAMED_KEY);
    if (isRecord(renamed))
      for (const [from, to] of Object.entries(renamed)) {
        const a = list.find((c) => c.name === from);
        const b = list.find((c) => c.name === to);
        if (a && b && !a.party && b.party) swapIdentity(a, b);
      }
    return list;
  }

  #twins(): Record<string, string[]> {
    const value = readLocalJson(TWINS_KEY);
    if (!isRecord(value)) return {};
    const map: Record<string, string[]> = {};
    for (const [k, v] of Object.entries(value))
      map[k] = typeof v === 'string' ? [v] : stringArray(v);
    return map;
  }

  /** Hands the guide, the rewards and the progress the character's history. */
  #follow(name: string, record: LogCharacter | null, restart = false): void {
    for (const listener of this.#listeners) listener(name);
    if (record) {
      const { scenes, past, ever } = historyOf(record);
      this.guide.follow(name, scenes, true, past, ever);
      this.rewards.follow(name, fromHistory(record.rewards), restart);
    } else {
      this.guide.follow(name, [], false, false, []);
      this.rewards.follow(name, [], restart);
    }
    this.progress.followCharacter(name, restart);
    this.progress.forgetPastReached(false);
    this.progress.fillToGuide();
  }

  async chooseFromLog(path: string): Promise<ActiveCharacter | null> {
    this.scanPath = path;
    const started = this.now();
    const list = await this.#scan(path);
    if (this.scanPath !== path) return null;
    this.scanStartedAt = started;
    this.list = list;
    this.counts.clear();
    this.partyNames.clear();
    this.#clearFlags();
    this.firstAreaTime = 0;
    if (!list.length) return null;
    for (const c of list) if (c.party) this.partyNames.add(c.name);
    const first = list.find((c) => !c.party) ?? list[0];
    if (first.level > 2 && first.areas[first.areas.length - 1] === FIRST_AREA) {
      // A new character on its way: the old one's trailing first-area entries are not its own.
      while (first.areas[first.areas.length - 1] === FIRST_AREA) first.areas.pop();
      this.active = { name: first.name, cls: first.class, level: first.level };
      this.awaitNewCharacter();
      return null;
    }
    const active = this.active;
    const own = active ? list.find((c) => c.name === active.name) : undefined;
    const firstSeen = lineTime(first.lastSeen) ?? -Infinity;
    const handChosen =
      !!own && !!active?.chosenAt && Date.parse(active.chosenAt) > firstSeen ? own : undefined;
    const chosen = handChosen ?? first;
    const restart = !!active && chosen.name === active.name && chosen.level < active.level;
    this.active = {
      name: chosen.name,
      cls: chosen.class,
      level: chosen.level,
      ...(handChosen && active?.chosenAt ? { chosenAt: active.chosenAt } : {}),
    };
    this.counts.set(chosen.name, Math.max(1, this.counts.get(chosen.name) ?? 0));
    this.identifiedByLog = chosen.named;
    this.#save();
    this.#follow(chosen.name, chosen, restart);
    return this.active;
  }

  async chooseCharacter(name: string): Promise<void> {
    const record = this.record(name);
    if (!record) return;
    const active = this.active;
    const activeRecord = active ? this.record(active.name) : undefined;
    if (
      active &&
      record.party &&
      activeRecord &&
      !activeRecord.party &&
      (this.#twins()[active.name] ?? []).includes(name)
    ) {
      this.swapWithTwin(active.name, name);
      return;
    }
    const chosenAt = new Date(this.now()).toISOString();
    this.active = { name, cls: record.class, level: record.level, chosenAt };
    this.identifiedByLog = false;
    this.partyNames.delete(name);
    this.counts.set(name, Math.max(0, ...this.counts.values()) + 1);
    this.#save();
    let fresh: LogCharacter | undefined = record;
    try {
      const list = await this.#scan(this.scanPath);
      if (this.active?.name !== name || this.active.chosenAt !== chosenAt) return;
      this.list = list;
      fresh = list.find((c) => c.name === name) ?? record;
      this.active = { name, cls: fresh.class, level: fresh.level, chosenAt };
      this.#save();
    } catch {
      // The hand choice stands with what the list knew.
    }
    this.#follow(name, fresh);
  }

  swapWithTwin(activeName: string, twin: string): void {
    const renamed = readLocalJson(RENAMED_KEY);
    const map: Record<string, unknown> = isRecord(renamed) ? renamed : {};
    if (map[twin] === activeName) delete map[twin];
    else map[activeName] = twin;
    writeLocalJson(RENAMED_KEY, map);
    const a = this.record(activeName);
    const b = this.record(twin);
    if (a && b) swapIdentity(a, b);
    this.partyNames.add(activeName);
    this.partyNames.delete(twin);
    this.counts.set(twin, this.counts.get(activeName) ?? 1);
    this.counts.delete(activeName);
    const now = this.record(twin);
    this.active = {
      name: twin,
      cls: now?.class ?? this.active?.cls ?? '',
      level: now?.level ?? this.active?.level ?? 0,
      chosenAt: new Date(this.now()).toISOString(),
    };
    this.#save();
    this.#touch();
    for (const listener of this.#listeners) listener(twin, activeName);
    this.guide.rename(twin);
    this.rewards.rename(twin);
    this.progress.renameCharacter(twin);
  }

  awaitNewCharacter(): void {
    this.previous = this.active;
    this.active = null;
    this.counts.clear();
    this.identifiedByLog = false;
    this.awaitingNew = true;
    this.#save();
    this.#follow('', emptyRecord('', '', 1));
  }

  #isOwn(name: string): boolean {
    return this.record(name)?.own === true;
  }

  onLevelUp(name: string, cls: string, level: number, timeMs: number, afterLogin: boolean): void {
    if (timeMs < this.scanStartedAt - 1000) return;
    if (afterLogin) {
      for (const counted of [...this.counts.keys()])
        if (this.identifiedByLog || !this.#isOwn(counted)) this.counts.delete(counted);
      if (this.active) this.counts.set(this.active.name, 1);
      this.identifiedByLog = false;
    }
    let record = this.record(name);
    if (record) {
      if (level < record.level) {
        record.areas = [];
        record.zones = [];
        record.rewards = [];
        record.passives = [];
        record.own = false;
      }
      record.class = cls;
      record.level = level;
      this.#touch();
    }
    const clearsFresh = this.active?.name === name || level === 2;
    if (
      this.freshEntry &&
      this.active &&
      level === 2 &&
      name !== this.active.name &&
      timeMs >= this.firstAreaTime &&
      !this.partyNames.has(name)
    )
      this.awaitNewCharacter();
    if (clearsFresh) this.freshEntry = false;
    if (!this.active) {
      if (timeMs < this.firstAreaTime) return;
      if (this.awaitingNew && level !== 2) return;
    }
    this.counts.set(name, (this.counts.get(name) ?? 0) + 1);
    if (this.partyNames.has(name) && name !== this.active?.name) return;
    const active = this.active;
    if (active && name !== active.name) {
      const activeRecord = this.record(active.name);
      if (this.identifiedByLog && activeRecord?.own && !record?.own) {
        this.partyNames.add(name);
        if (level === 2 && active.name === this.newOwnName) {
          if (!record) {
            record = { ...emptyRecord(name, cls, level), party: true };
            this.list = [...this.list, record];
          }
          const twins = this.#twins();
          twins[active.name] = [...new Set([...(twins[active.name] ?? []), name])];
          twins[name] = [active.name];
          writeLocalJson(TWINS_KEY, twins);
        }
        return;
      }
      const ownOverrides = !!record?.own && !activeRecord?.own && !active.chosenAt;
      if ((this.counts.get(name) ?? 0) <= (this.counts.get(active.name) ?? 0) && !ownOverrides)
        return;
    }
    const changed = active?.name !== name;
    this.active = {
      name,
      cls,
      level,
      ...(!changed && active?.chosenAt ? { chosenAt: active.chosenAt } : {}),
    };
    this.identifiedByLog = true;
    this.afterLoginArea = false;
    this.#save();
    if (!changed) return;
    if (!record) {
      record = emptyRecord(name, cls, level);
      this.list = [record, ...this.list];
    }
    const isNew = !active && this.awaitingNew;
    if (isNew) {
      if (level === 2) {
        record.own = true;
        this.newOwnName = name;
      } else this.newOwnName = null;
    }
    this.awaitingNew = false;
    this.#follow(name, null, isNew);
    if (!isNew) void this.#markAfterSwitch(name);
  }

  async #markAfterSwitch(name: string): Promise<void> {
    if (!this.scanPath) return;
    try {
      const list = await this.#scan(this.scanPath);
      const record = list.find((c) => c.name === name);
      if (!record || this.active?.name !== name) return;
      const { past, ever } = historyOf(record);
      if (past) return;
      this.guide.markEverVisited(ever);
      this.progress.forgetPastReached(false);
    } catch {
      // The live history is enough to go on with.
    }
  }

  /** Whether the area is too high for the active character (0 = not known). */
  #tooHigh(level: number): boolean {
    const active = this.active;
    return !!active && active.level > 0 && level > active.level + LEVEL_MARGIN;
  }

  onAreaEntered(areaId: string, level: number, timeMs: number, afterLogin: boolean): void {
    if (timeMs < this.scanStartedAt - 1000) return;
    if (afterLogin) this.afterLoginArea = true;
    if (areaId === FIRST_AREA) {
      const active = this.active;
      const areas = active ? (this.record(active.name)?.areas ?? []) : [];
      const last = areas[areas.length - 1];
      if (
        afterLogin &&
        active &&
        active.level <= 2 &&
        (last === FIRST_AREA || last === undefined)
      ) {
        this.freshEntry = true;
        this.firstAreaTime = timeMs;
      } else if (afterLogin || !active || active.level > 2) {
        if (active || !this.awaitingNew) this.firstAreaTime = timeMs;
        if (active) this.awaitNewCharacter();
        this.awaitingNew = true;
      }
    } else {
      this.awaitingNew = false;
      this.freshEntry = false;
      this.newOwnName = null;
    }
    if (!this.active && afterLogin && areaId !== FIRST_AREA && this.previous) {
      const back = this.record(this.previous.name);
      if (back) {
        this.active = { name: back.name, cls: back.class, level: back.level };
        this.counts.set(back.name, 1);
        this.#save();
        this.#follow(back.name, back);
      }
    }
    const active = this.active;
    if (active) {
      // Towns and hideouts of the post-campaign areas are treated like any other area.
      const townLike = (isTownArea(areaId) || isHideoutArea(areaId)) && !isBeyondCampaign(areaId);
      const far =
        this.afterLoginArea &&
        this.guide.isFarAhead(routeSceneOfArea(areaId) ?? AREA_NAMES[areaId] ?? areaId);
      if (!(this.#tooHigh(level) && !townLike) && !far) {
        let record = this.record(active.name);
        if (!record) {
          record = emptyRecord(active.name, active.cls, active.level);
          this.list = [record, ...this.list];
        }
        record.areas.push(areaId);
        if (record.areas.length > 40) record.areas.shift();
        if (!record.zones.includes(areaId)) record.zones.push(areaId);
        this.#touch();
      }
    }
    if (isBeyondCampaign(areaId)) {
      this.guide.markComplete();
      this.progress.fillToGuide();
    }
  }

  /** Whether a scene of this area must not move the guide. */
  sceneSkipped(areaId: string | null, areaLevel: number, sceneName: string): boolean {
    if (this.afterLoginArea && this.guide.isFarAhead(sceneName)) return true;
    return !!areaId && this.#tooHigh(areaLevel) && !isTownArea(areaId);
  }

  onPassive(allocated: boolean, id: string): void {
    const active = this.active;
    if (!active) return;
    let record = this.record(active.name);
    if (!record) {
      record = emptyRecord(active.name, active.cls, active.level);
      this.list = [record, ...this.list];
    }
    record.passives = record.passives.filter((p) => p !== id);
    if (allocated) record.passives.push(id);
    this.#touch();
  }

  async rescanRewards(): Promise<number | null> {
    const active = this.active;
    if (!active || !this.scanPath) return null;
    const list = await this.#scan(this.scanPath);
    const record = list.find((c) => c.name === active.name);
    const ids = record ? fromHistory(record.rewards) : [];
    this.rewards.follow(active.name, ids);
    return ids.length;
  }

  async rescanProgress(): Promise<number | null> {
    const active = this.active;
    if (!active || !this.scanPath) return null;
    const list = await this.#scan(this.scanPath);
    const record = list.find((c) => c.name === active.name);
    if (!record) return 0;
    this.list = list;
    const { scenes, past, ever } = historyOf(record);
    this.guide.rebuild(scenes, past, ever);
    return this.progress.refill();
  }

  pickerList(n: number): LogCharacter[] {
    void this.version;
    const shown = this.list.slice(0, n);
    const active = this.active;
    if (active) {
      const names = [active.name, ...(this.#twins()[active.name] ?? [])];
      for (const name of names) {
        const record = this.record(name);
        if (record && !shown.includes(record)) shown.push(record);
      }
    }
    return shown;
  }
}

function swapIdentity(a: LogCharacter, b: LogCharacter): void {
  [a.name, b.name] = [b.name, a.name];
  [a.class, b.class] = [b.class, a.class];
  [a.level, b.level] = [b.level, a.level];
}

export const activeCharacter = new ActiveCharacterStore(
  campaignGuide,
  campaignProgress,
  permanentRewards,
);

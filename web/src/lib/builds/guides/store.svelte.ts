// The guide list (embedded, or a newer copy from the maker's site), the guide each character
// follows, and the phase that matches where that character is.
import { invoke } from '$lib/host';
import { campaignGuide } from '$lib/campaign/guide/guide.svelte';
import { ROUTE, ZONES } from '$lib/campaign/route/route';
import { sessionStats } from '$lib/campaign/session/session-stats.svelte';
import { activeCharacter } from '$lib/campaign/tracking/character.svelte';
import { isRecord } from '../model';
import {
  isNewer,
  isValidDocument,
  type Guide,
  type GuideDocument,
  type GuidePhase,
} from './document';
import embedded from './guides.json';
import { phaseHere, type PhaseFacts } from './phase';

export const REMOTE_KEY = 'CW_BUILDS_REMOTE_V1';
export const BY_CHARACTER_KEY = 'CW_BUILD_BY_CHARACTER_V1';
export const CARD_OPEN_KEY = 'CW_BUILD_CARD_OPEN_V1';
export const REFRESH_MS = 7_200_000;

function readJson(key: string): unknown {
  try {
    const text = localStorage.getItem(key);
    return text === null ? undefined : JSON.parse(text);
  } catch {
    return undefined;
  }
}

function write(key: string, value: string): void {
  try {
    localStorage.setItem(key, value);
  } catch {
    // Best effort: the choice still holds for this run.
  }
}

export const EMBEDDED = embedded as unknown as GuideDocument;

function factsNow(): PhaseFacts {
  const active = activeCharacter.current;
  const record = active ? activeCharacter.record(active.name) : undefined;
  const zone = campaignGuide.activeZoneId;
  const act = zone ? ZONES.get(zone)?.act : undefined;
  return {
    record: record ? { zones: record.zones, areas: record.areas } : null,
    sessionZone: sessionStats.current?.current?.areaId ?? null,
    guideAct: act
      ? { number: act.number, interlude: act.temporary === true || act.number > 100 }
      : null,
    acts: ROUTE.map((a) => a.number),
  };
}

export class GuideStore {
  document = $state.raw<GuideDocument>(EMBEDDED);
  #choices = $state.raw<Record<string, string>>({});
  /** The character of the last change the tracking told; until then, the one it restored. */
  #followed = $state<string | null>(null);
  #last: string | null = null;

  constructor(
    private readonly facts: () => PhaseFacts = factsNow,
    private readonly activeName: () => string = () => activeCharacter.current?.name ?? '',
  ) {}

  get #character(): string {
    return this.#followed ?? this.activeName();
  }

  /** The embedded list, or the cached remote copy when it is valid and newer. */
  load(): void {
    const cached = readJson(REMOTE_KEY);
    this.document = isValidDocument(cached) && isNewer(cached, EMBEDDED) ? cached : EMBEDDED;
    const stored = readJson(BY_CHARACTER_KEY);
    const choices: Record<string, string> = {};
    if (isRecord(stored))
      for (const [name, slug] of Object.entries(stored))
        if (typeof slug === 'string') choices[name] = slug;
    this.#choices = choices;
  }

  get list(): Guide[] {
    return this.document.builds;
  }

  get characterName(): string {
    return this.#character;
  }

  get current(): Guide | null {
    const slug = this.#choices[this.#character];
    return slug === undefined ? null : (this.list.find((g) => g.slug === slug) ?? null);
  }

  get phaseHere(): GuidePhase | null {
    const guide = this.current;
    // Reading the character's record keeps the phase in step with the log.
    void activeCharacter.version;
    return guide ? phaseHere(guide.phases, this.facts()) : null;
  }

  #save(choices: Record<string, string>): void {
    this.#choices = choices;
    write(BY_CHARACTER_KEY, JSON.stringify(choices));
  }

  choose(slug: string | null): void {
    const next = { ...this.#choices };
    if (slug === null) delete next[this.#character];
    else next[this.#character] = slug;
    this.#last = slug;
    this.#save(next);
  }

  /** The followed character changed ('' for none). */
  follow(name: string): void {
    const next = { ...this.#choices };
    if (name) {
      if (Object.hasOwn(next, '')) {
        if (!Object.hasOwn(next, name)) next[name] = next[''];
        delete next[''];
      }
    } else if (this.#last !== null) {
      next[''] = this.#last;
    }
    this.#followed = name;
    this.#save(next);
  }

  rename(name: string, previous: string): void {
    const next = { ...this.#choices };
    if (Object.hasOwn(next, previous)) next[name] = next[previous];
    else delete next[name];
    if (this.#character === previous) this.#followed = name;
    this.#save(next);
  }

  /** Asks the maker's site for a newer list; every failure leaves the list as it is. */
  async refresh(): Promise<void> {
    let answer: unknown;
    try {
      answer = await invoke<unknown>('cw_builds_remote');
    } catch {
      return;
    }
    if (!isValidDocument(answer) || !isNewer(answer, this.document)) return;
    this.document = answer;
    write(REMOTE_KEY, JSON.stringify(answer));
  }

  /** Follows the active character's changes and renames while the page lives. */
  connect(): () => void {
    return activeCharacter.onChange((name, previous) => {
      if (previous !== undefined) this.rename(name, previous);
      else this.follow(name);
    });
  }
}

export const guideStore = new GuideStore();

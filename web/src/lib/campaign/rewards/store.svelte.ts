// The permanent rewards the followed character has collected, per character.
import { SvelteSet } from 'svelte/reactivity';
import { isRecord, readLocalJson, stringArray, writeLocalJson } from '../storage';

export const REWARDS_KEY = 'PERMANENT_REWARDS_STATE_V2';
export const REWARDS_AUTO_KEY = 'PERMANENT_REWARDS_STATE_V2_AUTO';
export const REWARDS_BY_CHARACTER_KEY = 'CW_PERMANENT_REWARDS_BY_CHARACTER_V1';

interface Entry {
  collected: string[];
  auto: string[];
}

function readMap(): Record<string, Entry> {
  const value = readLocalJson(REWARDS_BY_CHARACTER_KEY);
  if (!isRecord(value)) return {};
  const map: Record<string, Entry> = {};
  for (const [name, entry] of Object.entries(value))
    if (isRecord(entry))
      map[name] = { collected: stringArray(entry.collected), auto: stringArray(entry.auto) };
  return map;
}

export class PermanentRewardsStore {
  readonly collected = new SvelteSet<string>();
  readonly auto = new SvelteSet<string>();
  #name: string | null = null;
  #loaded = false;

  get name(): string | null {
    return this.#name;
  }

  load(): void {
    if (this.#loaded) return;
    this.#loaded = true;
    this.#replace(
      stringArray(readLocalJson(REWARDS_KEY)),
      stringArray(readLocalJson(REWARDS_AUTO_KEY)),
    );
  }

  #replace(collected: string[], auto: string[]): void {
    this.collected.clear();
    this.auto.clear();
    collected.forEach((id) => this.collected.add(id));
    auto.forEach((id) => this.auto.add(id));
  }

  #save(): void {
    const entry = { collected: [...this.collected], auto: [...this.auto] };
    if (this.#name) {
      const map = readMap();
      map[this.#name] = entry;
      writeLocalJson(REWARDS_BY_CHARACTER_KEY, map);
    } else {
      writeLocalJson(REWARDS_KEY, entry.collected);
      writeLocalJson(REWARDS_AUTO_KEY, entry.auto);
    }
  }

  follow(name: string, ids: readonly string[], restart = false): void {
    if (name !== this.#name) {
      const previous = this.#name;
      const map = readMap();
      // The unnamed progress is a new character's, never one that comes back to its own.
      const adopt =
        !!name &&
        (restart || !Object.hasOwn(map, name)) &&
        (previous === '' || (previous === null && Object.keys(map).length === 0));
      if (!adopt) {
        const entry = restart ? undefined : map[name];
        this.#replace(entry?.collected ?? [], entry?.auto ?? []);
      }
      this.#name = name;
    }
    for (const id of ids) {
      this.collected.add(id);
      this.auto.add(id);
    }
    this.#save();
  }

  rename(name: string): void {
    this.#name = name;
    this.#save();
  }

  collect(id: string): void {
    if (this.collected.has(id)) return;
    this.collected.add(id);
    this.auto.add(id);
    this.#save();
  }

  toggle(id: string): void {
    if (this.collected.has(id)) this.collected.delete(id);
    else this.collected.add(id);
    this.#save();
  }

  resetAll(): void {
    this.collected.clear();
    this.auto.clear();
    this.#save();
  }
}

export const permanentRewards = new PermanentRewardsStore();

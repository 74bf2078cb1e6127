// Keeps the active build and the one a guide set aside in local storage. Every change of the
// active build tells the window, so that other views can read it again.
import { ASIDE_BUILD_KEY, CURRENT_BUILD_KEY } from '$lib/main/keys';
import type { BuildPlacement, BuildRecord, BuildStore } from '$lib/main/buildStore';
import { isRecord, type ImportedBuild } from './model';
import { parseBuildText } from './import';
import { completeBuild, hasBuildShape } from './import/shared';

export const BUILD_CHANGED_EVENT = 'tallowmark:build-changed';

function announce(): void {
  window.dispatchEvent(new Event(BUILD_CHANGED_EVENT));
}

/** Brings older stored records (loadouts; one list of groups and items) to today's shape. */
export function migrateBuild(value: unknown): ImportedBuild | null {
  if (!isRecord(value)) return null;
  let record: Record<string, unknown> = { ...value };
  if (Array.isArray(record.loadouts)) {
    const loadouts = record.loadouts.filter(isRecord);
    const { loadouts: _l, activeLoadoutIndex, ...rest } = record;
    const active = typeof activeLoadoutIndex === 'number' ? activeLoadoutIndex : 0;
    record = {
      ...rest,
      skillSets: loadouts.map((l) => ({
        id: l.id,
        name: l.name,
        skillGroups: l.skillGroups ?? [],
      })),
      itemSets: loadouts.map((l) => ({ id: l.id, name: l.name, items: l.items ?? [] })),
      activeSkillSet: active,
      activeItemSet: active,
    };
  } else if (Array.isArray(record.skillGroups) && Array.isArray(record.items)) {
    const { skillGroups, items, ...rest } = record;
    record = {
      ...rest,
      skillSets: [{ id: '1', name: 'Default', skillGroups }],
      itemSets: [{ id: '1', name: 'Default', items }],
    };
  }
  if (!Array.isArray(record.skillSets) || !Array.isArray(record.itemSets)) return null;
  if (typeof record.activeSkillSet !== 'number') record.activeSkillSet = 0;
  if (typeof record.activeItemSet !== 'number') record.activeItemSet = 0;
  // A record the views could not read is as good as none.
  if (!hasBuildShape(record)) return null;
  return completeBuild(record);
}

export function loadBuild(key = CURRENT_BUILD_KEY): ImportedBuild | null {
  try {
    const text = localStorage.getItem(key);
    return text === null ? null : migrateBuild(JSON.parse(text));
  } catch {
    return null;
  }
}

function remove(key: string): void {
  try {
    localStorage.removeItem(key);
  } catch {
    // Nothing more to do.
  }
}

export function saveCurrentBuild(build: BuildRecord): void {
  try {
    localStorage.setItem(CURRENT_BUILD_KEY, JSON.stringify(build));
  } catch {
    // A refused write must not leave the previous build behind to come back at the next start.
    remove(CURRENT_BUILD_KEY);
  }
  announce();
}

export function removeCurrentBuild(): void {
  remove(CURRENT_BUILD_KEY);
  announce();
}

const treesText = (b: BuildRecord) => JSON.stringify(b.passiveTrees ?? null);

/** Where a guide's build goes: kept (the same file again), replacing, or setting the current aside. */
export function buildPlacement(next: BuildRecord, current: BuildRecord | null): BuildPlacement {
  if (current === null) return 'replace';
  if (
    current.source === 'ggg' &&
    current.buildName === next.buildName &&
    current.sourceUrl === next.sourceUrl &&
    treesText(current) === treesText(next)
  )
    return 'keep';
  if (current.fromGuide === true) return 'replace';
  return 'aside';
}

export const buildStore: BuildStore = {
  loadCurrentBuild: () => loadBuild(CURRENT_BUILD_KEY) as BuildRecord | null,
  saveCurrentBuild,
  removeCurrentBuild,
  loadAsideBuild: () => loadBuild(ASIDE_BUILD_KEY) as BuildRecord | null,
  saveAsideBuild(build) {
    try {
      localStorage.setItem(ASIDE_BUILD_KEY, JSON.stringify(build));
    } catch {
      // The aside build stays in memory for this run.
    }
  },
  removeAsideBuild: () => remove(ASIDE_BUILD_KEY),
  parseBuildText: async (text) => (await parseBuildText(text)) as unknown as BuildRecord,
  buildPlacement,
};

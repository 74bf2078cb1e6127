// What the page needs of the build store: keeping the current build and the one set aside,
// reading build texts and deciding where a build opened from a guide goes. The stand-in below
// keeps JSON records in local storage; the build subsystem replaces it through `setBuildStore`.
import { ASIDE_BUILD_KEY, CURRENT_BUILD_KEY } from './keys';

export type BuildRecord = { [key: string]: unknown };
export type BuildPlacement = 'keep' | 'replace' | 'aside';

export interface BuildStore {
  loadCurrentBuild(): BuildRecord | null;
  saveCurrentBuild(build: BuildRecord): void;
  removeCurrentBuild(): void;
  loadAsideBuild(): BuildRecord | null;
  saveAsideBuild(build: BuildRecord): void;
  removeAsideBuild(): void;
  /** Rejects when the text is no build. */
  parseBuildText(text: string): Promise<BuildRecord>;
  buildPlacement(next: BuildRecord, current: BuildRecord | null): BuildPlacement;
}

function readRecord(key: string): BuildRecord | null {
  try {
    const text = localStorage.getItem(key);
    if (text === null) return null;
    const value: unknown = JSON.parse(text);
    return value !== null && typeof value === 'object' && !Array.isArray(value)
      ? (value as BuildRecord)
      : null;
  } catch {
    return null;
  }
}

function writeRecord(key: string, build: BuildRecord | null): void {
  try {
    if (build === null) localStorage.removeItem(key);
    else localStorage.setItem(key, JSON.stringify(build));
  } catch {
    // Storage refused: the build stays in memory for this run.
  }
}

function sameBuild(a: BuildRecord, b: BuildRecord): boolean {
  const strip = ({ fromGuide: _fromGuide, ...rest }: BuildRecord) => JSON.stringify(rest);
  return strip(a) === strip(b);
}

export const localBuildStore: BuildStore = {
  loadCurrentBuild: () => readRecord(CURRENT_BUILD_KEY),
  saveCurrentBuild: (build) => writeRecord(CURRENT_BUILD_KEY, build),
  removeCurrentBuild: () => writeRecord(CURRENT_BUILD_KEY, null),
  loadAsideBuild: () => readRecord(ASIDE_BUILD_KEY),
  saveAsideBuild: (build) => writeRecord(ASIDE_BUILD_KEY, build),
  removeAsideBuild: () => writeRecord(ASIDE_BUILD_KEY, null),
  async parseBuildText(text) {
    const value: unknown = JSON.parse(text);
    if (value === null || typeof value !== 'object' || Array.isArray(value)) throw 'not a build';
    return value as BuildRecord;
  },
  buildPlacement(next, current) {
    if (current === null) return 'replace';
    return sameBuild(next, current) ? 'keep' : 'aside';
  },
};

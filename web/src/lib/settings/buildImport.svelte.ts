// The build-import panel's controller: the build folder with its file list, and importing a
// build from pasted text or a file. Reading build texts is the builds feature's: it installs
// its reader with `setBuildImporter`; the same controller serves its own import views.
import { hostStoreRemove, hostStoreSet, invoke } from '$lib/host';
import { m } from '$lib/paraglide/messages.js';
import { features } from '$lib/main/features';
import { BUILD_FOLDER_KEY } from '$lib/main/keys';
import type { BuildRecord } from '$lib/main/buildStore';
import type { MainPageState } from '$lib/main/page.svelte';
import { pickOne } from './dialog';

export const IMPORTED_NOTICE_MS = 3000;

export type BuildImportReason = 'incomplete' | 'link' | 'pobb' | 'poe1' | 'shared' | 'not-build';

/** Reads a build text; rejects with a failure that carries a `reason` when it can say why. */
export interface BuildImporter {
  parseBuildText(text: string): Promise<BuildRecord>;
}

let importer: BuildImporter = {
  async parseBuildText(text) {
    return features.buildStore.parseBuildText(text);
  },
};

export function setBuildImporter(next: BuildImporter): void {
  importer = next;
}

const REASON_TEXTS: Record<string, () => string> = {
  incomplete: () => m.build_import_incomplete(),
  link: () => m.build_import_link(),
  pobb: () => m.build_import_pobb(),
  poe1: () => m.build_import_poe1(),
  shared: () => m.build_import_shared(),
  'not-build': () => m.build_import_not_build(),
};

function reasonOf(failure: unknown): string | undefined {
  if (failure === null || typeof failure !== 'object') return undefined;
  const reason = (failure as { reason?: unknown }).reason;
  return typeof reason === 'string' ? reason : undefined;
}

/** The message for a failed import; logs the failure. */
export function importErrorText(failure: unknown): string {
  console.error('build import', failure);
  const reason = reasonOf(failure);
  const text =
    reason !== undefined && Object.hasOwn(REASON_TEXTS, reason) ? REASON_TEXTS[reason] : undefined;
  return (text ?? REASON_TEXTS['not-build'])();
}

function errorText(error: unknown): string {
  return typeof error === 'string' ? error : error instanceof Error ? error.message : String(error);
}

export interface BuildFileEntry {
  name: string;
  path: string;
  author?: string;
  ascendancy?: string;
}

/** The name line of the current build: its own name, else its ascendancy, else its class. */
export function buildDisplayName(build: BuildRecord): string {
  for (const field of ['buildName', 'ascendClassName', 'className']) {
    const value = build[field];
    if (typeof value === 'string' && value.trim() !== '') return value;
  }
  return '';
}

export class BuildImportController {
  importText = $state('');
  importing = $state(false);
  importedJustNow = $state(false);
  folderError = $state('');

  readonly #page: MainPageState;
  #importedTimer: ReturnType<typeof setTimeout> | undefined;

  constructor(page: MainPageState) {
    this.#page = page;
  }

  get importError(): string {
    return this.#page.buildError;
  }
  set importError(text: string) {
    this.#page.buildError = text;
  }

  async refreshBuildFiles(): Promise<void> {
    const folder = this.#page.buildFolder;
    if (!folder) {
      this.#page.buildFiles = [];
      return;
    }
    this.folderError = '';
    try {
      const list = await invoke<unknown>('list_build_files', { dir: folder });
      this.#page.buildFiles = Array.isArray(list) ? list : [];
    } catch (error) {
      console.error('build folder', errorText(error));
      this.#page.buildFiles = [];
      this.folderError = m.error_build_folder_read();
    }
  }

  async #useFolder(folder: string): Promise<void> {
    this.#page.buildFolder = folder;
    await hostStoreSet(BUILD_FOLDER_KEY, folder);
    await this.refreshBuildFiles();
  }

  async autoDetectBuildFolder(): Promise<void> {
    this.folderError = '';
    let folder: unknown;
    try {
      folder = await invoke<unknown>('detect_build_folder', { game: 'poe2' });
    } catch (error) {
      console.error('build folder detect', errorText(error));
      this.folderError = m.error_build_folder_not_found();
      return;
    }
    if (typeof folder === 'string' && folder !== '') await this.#useFolder(folder);
    else this.folderError = m.error_build_folder_not_found();
  }

  async chooseBuildFolder(): Promise<void> {
    this.folderError = '';
    let folder: string | null;
    try {
      folder = await pickOne({ directory: true });
    } catch (error) {
      console.error('build folder picker', errorText(error));
      this.folderError = m.error_failed_open_file_picker();
      return;
    }
    if (folder !== null) await this.#useFolder(folder);
  }

  clearBuildFolder(): void {
    this.#page.buildFolder = '';
    this.#page.buildFiles = [];
    this.folderError = '';
    void hostStoreRemove(BUILD_FOLDER_KEY);
  }

  /** Imports a build text; `path` is the file it came from, empty for pasted text. */
  async importBuild(text: string, path = ''): Promise<boolean> {
    this.importing = true;
    this.importError = '';
    this.importedJustNow = false;
    const latest = this.#page.beginImport();
    try {
      const build = await importer.parseBuildText(text);
      // A slow import (a paste fetch) must not overwrite what a later one brought.
      if (!latest()) return false;
      this.#page.adoptImportedBuild(build, path);
      this.importedJustNow = true;
      clearTimeout(this.#importedTimer);
      this.#importedTimer = setTimeout(() => (this.importedJustNow = false), IMPORTED_NOTICE_MS);
      this.importText = '';
      return true;
    } catch (failure) {
      if (latest()) this.importError = importErrorText(failure);
      return false;
    } finally {
      if (latest()) this.importing = false;
    }
  }

  importPastedBuild(): Promise<boolean> {
    return this.importBuild(this.importText);
  }

  async browseBuildFile(): Promise<void> {
    this.importError = '';
    let text: string;
    try {
      const path = await pickOne({
        directory: false,
        filters: [
          { name: 'Build Files', extensions: ['build', 'json'] },
          { name: m.dialog_all_files(), extensions: ['*'] },
        ],
      });
      if (path === null) return;
      const read = await invoke<unknown>('read_text_file', { path });
      if (typeof read !== 'string') throw 'not a text file';
      text = read;
    } catch (error) {
      console.error('build file', errorText(error));
      this.importError = m.build_import_file();
      return;
    }
    await this.importBuild(text);
  }
}

const controllers = new WeakMap<MainPageState, BuildImportController>();

export function buildImportOf(page: MainPageState): BuildImportController {
  let controller = controllers.get(page);
  if (!controller) {
    controller = new BuildImportController(page);
    controllers.set(page, controller);
  }
  return controller;
}

// The main page's state and its operations: start-up, the overlay poll, window bounds, the
// full-screen check, the build hold and drag and drop. The page component owns one instance for
// its lifetime; the content under the page's root can be rebuilt without touching it.
import {
  getCurrentWebview,
  getCurrentWindow,
  hasHost,
  hostStoreGet,
  hostStoreRemove,
  hostStoreSet,
  invoke,
  listen,
  SubscriptionGuard,
  type DragDropEvent,
} from '$lib/host';
import { getLocale, LANGUAGE_CHANGED_EVENT } from '$lib/i18n';
import { m } from '$lib/paraglide/messages.js';
import {
  attachOverlay,
  detachOverlay,
  migrateGameMode,
  overlay,
  refreshOverlayStatus,
  setCaptureHidden,
} from '$lib/overlay/status.svelte';
import { OverlayPoller } from '$lib/overlay/poll';
import { validTab, type TabId } from '$lib/tabs/registry';
import { initTheme, initUiScale } from '$lib/theme';
import { BoundsSaver } from './bounds';
import type { BuildRecord } from './buildStore';
import type { BuildSubTab } from './buildView';
import { firstImportablePath } from './drop';
import { features } from './features';
import {
  BUILD_ACTIVE_PATH_KEY,
  BUILD_FOLDER_KEY,
  CAPTURE_HIDDEN_KEY,
  CT_OPACITY_KEY,
  FULLSCREEN_NOTICE_DISMISSED_KEY,
} from './keys';
import { CT_OPACITY_DEFAULT, parseClickThroughOpacity } from './opacity';

export const OVERLAY_POLL_MS = 1000;
export const LOG_POLL_MS = 2000;
export const UPDATE_CHECK_MS = 7_200_000;
export const REMOTE_BUILDS_MS = 7_200_000;
export const BUILD_HOLD_MS = 8000;
export const FULLSCREEN_CHECK_DELAY_MS = 300;
export const SHOW_MAIN_FALLBACK_MS = 350;
export const GAME = 'poe2';
export const GAME_NAME = 'Path of Exile 2';

function errorText(error: unknown): string {
  if (typeof error === 'string') return error;
  if (error instanceof Error) return error.message;
  return String(error);
}

function readLocal(key: string): string | null {
  try {
    return localStorage.getItem(key);
  } catch {
    return null;
  }
}

let currentPage: MainPageState | undefined;

/** The page that is on screen, for the feature code that reads its state. */
export function mainPage(): MainPageState | undefined {
  return currentPage;
}

export class MainPageState {
  // --- page state ---
  #activeTab = $state<TabId>('campaign');
  withoutGame = $state(false);
  statusError = $state('');
  currentBuild = $state.raw<BuildRecord | null>(null);
  heldBuild = $state.raw<BuildRecord | null>(null);
  heldAside = $state(false);
  heldBuildPath = $state('');
  buildError = $state('');
  dropHover = $state(false);
  clickThroughOpacity = $state(CT_OPACITY_DEFAULT);
  exclusiveFullscreen = $state(false);
  fullscreenNoticeDismissed = $state(true);
  appVersion = $state('');
  appName = $state('');
  languageCounter = $state(0);
  selectedLanguage = $state('it');

  // --- neighbouring state the frame reads ---
  settingsOpen = $state(false);
  settingsSection = $state('hotkeys');
  onboardingShowing = $state(false);
  buildFolder = $state('');
  activeBuildPath = $state('');
  buildFiles = $state.raw<unknown[]>([]);

  #disposed = false;
  #guard = new SubscriptionGuard();
  #poller: OverlayPoller;
  #intervals: ReturnType<typeof setInterval>[] = [];
  #holdTimer: ReturnType<typeof setTimeout> | undefined;
  #bounds = new BoundsSaver();
  #mainShown = false;
  #noticeDismissedHere = false;

  constructor() {
    const self = this;
    this.#poller = new OverlayPoller({
      get disposed() {
        return self.#disposed;
      },
      refresh: () => refreshOverlayStatus(),
      attach: () => attachOverlay(),
      detach: () => detachOverlay(),
      setWithoutGame: (value) => (self.withoutGame = value),
      setStatusError: (text) => (self.statusError = text),
    });
  }

  get activeTab(): TabId {
    return this.#activeTab;
  }
  set activeTab(value: TabId) {
    this.#activeTab = validTab(value);
  }

  /** The build view's sub-tab, kept by the build view's own store. */
  get buildSubView(): BuildSubTab {
    return features.buildSubTab.current;
  }
  set buildSubView(value: BuildSubTab) {
    features.buildSubTab.current = value;
  }

  get disposed(): boolean {
    return this.#disposed;
  }

  get autoAttached(): boolean {
    return this.#poller.autoAttached;
  }

  /** The content area's choice, in order of precedence. */
  get content(): 'onboarding' | 'settings' | 'waiting' | 'main' {
    if (this.onboardingShowing) return 'onboarding';
    if (this.settingsOpen) return 'settings';
    const status = overlay.status;
    if (!status.gameRunning && !status.standalone && !this.withoutGame) return 'waiting';
    return 'main';
  }

  get fullscreenNoticeShown(): boolean {
    return this.exclusiveFullscreen && !this.fullscreenNoticeDismissed;
  }

  // --- start-up ---

  /** The mount step: everything is started in order, nothing waits for what came before. */
  mount(): void {
    currentPage = this;
    this.#scheduleShowMain();
    void migrateGameMode();
    initTheme();
    initUiScale();
    features.loadHotkeys(this);
    this.selectedLanguage = getLocale();
    this.#loadBuilds();
    const opacity = parseClickThroughOpacity(readLocal(CT_OPACITY_KEY));
    if (opacity !== null) this.clickThroughOpacity = opacity;
    if (readLocal(CAPTURE_HIDDEN_KEY) === 'true') void setCaptureHidden(true);
    features.loadPresence(this);
    invoke<unknown>('plugin:app|version').then(
      (v) => typeof v === 'string' && (this.appVersion = v),
      () => {},
    );
    invoke<unknown>('plugin:app|name').then(
      (v) => typeof v === 'string' && (this.appName = v),
      () => {},
    );
    features.startOnboardingCheck(this);
    void this.#loadBuildFolder();
    features.registerHotkeys(this);
    void this.pollOverlayStatus();
    this.#every(OVERLAY_POLL_MS, () => void this.pollOverlayStatus());
    this.#every(LOG_POLL_MS, () => features.pollLog(this));
    features.checkForUpdates(this);
    this.#every(UPDATE_CHECK_MS, () => features.checkForUpdates(this));
    const win = getCurrentWindow();
    this.#guard.add(win.onMoved(() => this.saveWindowBounds()));
    this.#guard.add(win.onResized(() => this.saveWindowBounds()));
    this.#guard.add(listen('overlay-trigger', () => features.onOverlayTrigger(this)));
    this.#guard.add(getCurrentWebview().onDragDropEvent((event) => this.onDragDrop(event)));
  }

  dispose(): void {
    if (this.#disposed) return;
    this.#disposed = true;
    this.#intervals.forEach(clearInterval);
    this.#intervals = [];
    this.#guard.dispose();
    this.#bounds.cancel();
    clearTimeout(this.#holdTimer);
    features.unregisterHotkeys(this);
    if (currentPage === this) currentPage = undefined;
  }

  #every(ms: number, run: () => void): void {
    this.#intervals.push(setInterval(run, ms));
  }

  #scheduleShowMain(): void {
    if (!hasHost()) return;
    const show = () => {
      if (this.#mainShown) return;
      this.#mainShown = true;
      invoke('window_show_main').catch(() => {});
    };
    requestAnimationFrame(() => requestAnimationFrame(show));
    setTimeout(show, SHOW_MAIN_FALLBACK_MS);
  }

  #loadBuilds(): void {
    const store = features.buildStore;
    const current = store.loadCurrentBuild();
    const aside = store.loadAsideBuild();
    this.currentBuild = current;
    if (current && aside) {
      this.heldBuild = aside;
      this.heldAside = true;
    } else if (aside) {
      this.currentBuild = aside;
      store.saveCurrentBuild(aside);
      store.removeAsideBuild();
    }
  }

  async #loadBuildFolder(): Promise<void> {
    const folder = (await hostStoreGet(BUILD_FOLDER_KEY)) ?? '';
    const active = (await hostStoreGet(BUILD_ACTIVE_PATH_KEY)) ?? '';
    if (this.#disposed) return;
    this.buildFolder = folder;
    this.activeBuildPath = active;
    if (folder) features.refreshBuildFiles(this);
  }

  /** The `cw-open-build-tree` page event and the other effects that run while the page lives. */
  startEffects(): () => void {
    const cleanups: (() => void)[] = [];
    const keep = (cleanup: (() => void) | void) => cleanup && cleanups.push(cleanup);
    keep(features.publishCampaignHud(this));
    features.loadGameStores(this);
    features.refreshRemoteBuilds(this);
    const remote = setInterval(() => features.refreshRemoteBuilds(this), REMOTE_BUILDS_MS);
    cleanups.push(() => clearInterval(remote));
    const guard = new SubscriptionGuard();
    guard.add(getCurrentWindow().onFocus(() => void this.checkExclusiveFullscreen()));
    cleanups.push(() => guard.dispose());
    keep(features.startLogAutoDetect(this));
    keep(features.startRunningGameLogCheck(this));
    const onOpenBuild = (event: Event) => {
      const detail = (event as CustomEvent<unknown>).detail;
      if (typeof detail === 'string') void this.openBuildFromGuide(detail);
    };
    window.addEventListener('cw-open-build-tree', onOpenBuild);
    cleanups.push(() => window.removeEventListener('cw-open-build-tree', onOpenBuild));
    const onLanguage = () => {
      this.selectedLanguage = getLocale();
      this.languageCounter += 1;
    };
    window.addEventListener(LANGUAGE_CHANGED_EVENT, onLanguage);
    cleanups.push(() => window.removeEventListener(LANGUAGE_CHANGED_EVENT, onLanguage));
    return () => cleanups.forEach((c) => c());
  }

  // --- overlay ---

  pollOverlayStatus(): Promise<void> {
    return this.#poller.poll();
  }

  async checkExclusiveFullscreen(): Promise<void> {
    const [answer, stored] = await Promise.allSettled([
      invoke<unknown>('game_in_exclusive_fullscreen', { game: GAME }),
      hostStoreGet(FULLSCREEN_NOTICE_DISMISSED_KEY),
    ]);
    if (this.#disposed || answer.status !== 'fulfilled') return;
    this.exclusiveFullscreen = answer.value === true;
    // A check whose read went out before the user dismissed the notice must not bring it back.
    this.fullscreenNoticeDismissed =
      this.#noticeDismissedHere || (stored.status === 'fulfilled' && stored.value === '1');
  }

  dismissFullscreenNotice(): void {
    this.#noticeDismissedHere = true;
    this.fullscreenNoticeDismissed = true;
    void hostStoreSet(FULLSCREEN_NOTICE_DISMISSED_KEY, '1');
  }

  saveWindowBounds(): void {
    this.#bounds.changed();
  }

  openSettings(section?: string): void {
    if (section) this.settingsSection = section;
    this.settingsOpen = true;
  }

  toggleSettings(): void {
    this.settingsOpen = !this.settingsOpen;
  }

  // --- builds ---

  #setActiveBuildPath(path: string): void {
    this.activeBuildPath = path;
    if (path) void hostStoreSet(BUILD_ACTIVE_PATH_KEY, path);
    else void hostStoreRemove(BUILD_ACTIVE_PATH_KEY);
  }

  #stopHoldTimer(): void {
    clearTimeout(this.#holdTimer);
    this.#holdTimer = undefined;
  }

  clearBuild(): void {
    if (this.heldAside && this.heldBuild) {
      this.restoreBuild();
      this.buildError = '';
      return;
    }
    this.heldAside = false;
    this.heldBuild = this.currentBuild;
    this.heldBuildPath = this.activeBuildPath;
    this.#stopHoldTimer();
    this.#holdTimer = setTimeout(() => {
      this.#holdTimer = undefined;
      this.heldBuild = null;
      this.heldAside = false;
    }, BUILD_HOLD_MS);
    features.buildStore.removeCurrentBuild();
    this.currentBuild = null;
    this.buildError = '';
    this.#setActiveBuildPath('');
  }

  restoreBuild(): void {
    const held = this.heldBuild;
    if (!held) return;
    this.currentBuild = held;
    features.buildStore.saveCurrentBuild(held);
    this.#setActiveBuildPath(this.heldBuildPath);
    this.heldBuild = null;
    this.heldAside = false;
    this.#stopHoldTimer();
    features.buildStore.removeAsideBuild();
  }

  #importTicket = 0;

  /** Marks an import as begun; the later-begun import wins when both finish. */
  beginImport(): () => boolean {
    const ticket = ++this.#importTicket;
    return () => ticket === this.#importTicket && !this.#disposed;
  }

  async openBuildFromGuide(text: string): Promise<void> {
    const store = features.buildStore;
    const latest = this.beginImport();
    let next: BuildRecord;
    try {
      next = { ...(await store.parseBuildText(text)), fromGuide: true };
    } catch (error) {
      console.error('CW build tree', error);
      return;
    }
    if (!latest()) return;
    const placement = store.buildPlacement(next, this.currentBuild);
    if (placement !== 'keep') {
      if (placement === 'aside' && this.currentBuild) {
        this.heldAside = true;
        this.heldBuild = this.currentBuild;
        this.heldBuildPath = this.activeBuildPath;
        this.#stopHoldTimer();
        store.saveAsideBuild(this.currentBuild);
      }
      this.currentBuild = next;
      store.saveCurrentBuild(next);
      this.#setActiveBuildPath('');
    }
    this.buildError = '';
    this.buildSubView = 'tree';
    this.activeTab = 'build';
  }

  /** What a successful import does to the page's build state (the import itself is elsewhere). */
  adoptImportedBuild(build: BuildRecord, path: string): void {
    const store = features.buildStore;
    if (this.heldAside) {
      this.heldBuild = null;
      this.heldAside = false;
      store.removeAsideBuild();
    }
    this.currentBuild = build;
    store.saveCurrentBuild(build);
    this.#setActiveBuildPath(path);
    this.buildError = '';
  }

  async #readBuildFile(path: string): Promise<string | null> {
    try {
      const text = await invoke<unknown>('read_text_file', { path });
      if (typeof text !== 'string') throw 'not a text file';
      return text;
    } catch (error) {
      console.error('build file', path, errorText(error));
      if (!this.#disposed) this.buildError = m.build_import_file();
      return null;
    }
  }

  async importDroppedBuild(path: string): Promise<void> {
    const text = await this.#readBuildFile(path);
    if (text !== null) await features.importBuild(this, text, '');
    if (this.#disposed) return;
    this.activeTab = 'build';
    getCurrentWindow()
      .setFocus()
      .catch(() => {});
  }

  async loadBuildFile(path: string): Promise<void> {
    const text = await this.#readBuildFile(path);
    if (text === null) return;
    if ((await features.importBuild(this, text, path)) && !this.#disposed) this.activeTab = 'build';
  }

  /** A copy of the current build with one of its selections changed. */
  updateBuildSelection(
    field: 'activeSkillSet' | 'activeItemSet' | 'activePassiveTree',
    index: number,
  ): void {
    if (!this.currentBuild) return;
    const next = { ...this.currentBuild, [field]: index };
    this.currentBuild = next;
    features.buildStore.saveCurrentBuild(next);
  }

  onDragDrop(event: DragDropEvent): void {
    switch (event.type) {
      case 'enter':
        if (firstImportablePath(event.paths) !== undefined) this.dropHover = true;
        break;
      case 'leave':
        this.dropHover = false;
        break;
      case 'drop': {
        this.dropHover = false;
        const path = firstImportablePath(event.paths);
        if (path !== undefined) void this.importDroppedBuild(path);
        break;
      }
      case 'over':
        break;
    }
  }
}

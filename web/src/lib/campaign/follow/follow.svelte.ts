// The main page's follow-up of the client log: the per-game loading, adopting a log file, the
// first scan, finding the log without the user, the two-second poll and its hand-off to the
// trackers, the probe after a failed poll and the heads-up publishing.
import { emit, hostStoreGet, hostStoreRemove, hostStoreSet, invoke } from '$lib/host';
import type { MainPageState } from '$lib/main/page.svelte';
import { GAME } from '$lib/main/page.svelte';
import { presenceStore } from '$lib/discord/presence.svelte';
import { migrateGameMode, overlay } from '$lib/overlay/status.svelte';
import { campaignGuide } from '../guide/guide.svelte';
import { campaignProgress } from '../guide/progress.svelte';
import { campaignHudState } from '../hud/compute';
import { HudPublisher } from '../hud/hud';
import {
  FROM_END,
  LEGACY_LOG_PATH_KEY,
  lastCampaignScene,
  loadLogWatcher,
  logPathKey,
  logWatcherKey,
  newDecoderState,
  readLogChanges,
  readLogTail,
  startLogWatcher,
  type LogChanges,
  type LogDecoderState,
  type LogWatcherState,
} from '../log/watcher';
import { newScanContext, type LogScanContext } from '../rewards/detect';
import { permanentRewards } from '../rewards/store.svelte';
import { sessionStats } from '../session/session-stats.svelte';
import { timerMode } from '../session/stopwatch.svelte';
import { activeCharacter } from '../tracking/character.svelte';
import { campaignTimer } from '../tracking/timer.svelte';
import { unchartedAreas } from '../tracking/uncharted.svelte';
import { measureSince } from '../storage';

export const DECODER_ZONE_KEY = 'TALLOWMARK_ACT_DECODER_ZONE_V1';
export const DECODER_ZONE_EVENT = 'tm-act-decoder-zone';
export const DETECT_FIRST_MS = 300;
export const DETECT_EVERY_MS = 5000;
export const DETECT_TICKS = 24;
export const PROBE_FAILURES_SHOWN = 3;

/** Where each poll's results go, in the order they are handed on. */
export interface HandOffSinks {
  areaEntered(e: LogChanges['areaIdEvents'][number]): void;
  sceneToTimer(scene: string, timeMs: number): void;
  sceneSkipped(areaId: string | null, areaLevel: number, scene: string): boolean;
  sceneToGuide(scene: string): void;
  dialogueToGuide(speaker: string, text: string): void;
  fillToGuide(): void;
  linesToUncharted(lines: string[]): void;
  areaToTimer(areaId: string, timeMs: number): void;
  levelUp(e: LogChanges['levelUps'][number]): void;
  passive(allocated: boolean, id: string): void;
  linesToSession(lines: string[], name: string | null): void;
  presence(): void;
  rewardCollected(id: string): void;
  rewardSteps(ids: string[]): void;
  decoderZone(areaId: string): void;
  characterName(): string | null;
}

export function handOff(changes: LogChanges, sinks: HandOffSinks): void {
  for (const e of changes.areaIdEvents) sinks.areaEntered(e);
  for (const s of changes.scenes) {
    sinks.sceneToTimer(s.scene, s.timeMs);
    if (!sinks.sceneSkipped(s.areaId, s.areaLevel, s.scene)) sinks.sceneToGuide(s.scene);
  }
  for (const d of changes.dialogue) sinks.dialogueToGuide(d.speaker, d.text);
  if (changes.scenes.length || changes.dialogue.length) sinks.fillToGuide();
  sinks.linesToUncharted(changes.lines);
  for (const e of changes.areaIdEvents) sinks.areaToTimer(e.areaId, e.timeMs);
  for (const e of changes.levelUps) sinks.levelUp(e);
  for (const p of changes.passives) sinks.passive(p.allocated, p.id);
  sinks.linesToSession(changes.lines, sinks.characterName());
  sinks.presence();
  for (const id of changes.ids) sinks.rewardCollected(id);
  sinks.rewardSteps(changes.ids);
  if (changes.areaId) sinks.decoderZone(changes.areaId);
}

/** Paths that name one file: blanks around, slash direction and letter case do not count. */
export function samePath(a: string, b: string): boolean {
  const norm = (p: string) => p.trim().replaceAll('/', '\\').toLowerCase();
  return norm(a) === norm(b);
}

export class LogFollow {
  logPath = $state('');
  watcher = $state.raw<LogWatcherState | null>(null);
  gameStoresLoaded = $state(false);
  logUnreadable = $state(false);
  probeFailures = $state(0);
  clearedByUser = $state(false);
  chosenByHand = $state(false);
  /** The settings panel's own detection and its error text. */
  detectionBusy = $state(false);
  detectionError = $state('');
  /** Set by the onboarding while it shows its log-file step. */
  onboardingLogFileStep = $state(false);
  game = GAME;
  legacyTried = false;
  askedThisAttachment = false;
  scanContext: LogScanContext = newScanContext();
  decoder: LogDecoderState = newDecoderState();
  lastDecoderZone: string | null = null;
  pollBusy = false;
  /** Each adoption or clear starts a new generation; a poll from an older one is dropped. */
  generation = 0;
  readonly hud = new HudPublisher();

  #resetContext(): void {
    this.scanContext = newScanContext();
    this.decoder = newDecoderState();
    this.lastDecoderZone = null;
  }

  async loadGameStores(): Promise<void> {
    await migrateGameMode();
    const game = GAME;
    this.game = game;
    await campaignTimer.load();
    await timerMode.load();
    campaignProgress.load();
    campaignGuide.load();
    activeCharacter.selectGame(game);
    permanentRewards.load();
    void sessionStats.selectGame(game);
    let path = await hostStoreGet(logPathKey(game));
    if (!path && !this.legacyTried) {
      this.legacyTried = true;
      const legacy = await hostStoreGet(LEGACY_LOG_PATH_KEY);
      if (legacy) {
        path = legacy;
        await hostStoreSet(logPathKey(game), legacy);
        await hostStoreRemove(LEGACY_LOG_PATH_KEY);
      }
    }
    this.logPath = path ?? '';
    const generation = this.generation;
    let watcher = await loadLogWatcher(game);
    if (this.logPath && !watcher) {
      // A path without its watcher record (moved from the older key, or a settings file edited
      // by hand) is followed from the file's end, as an adopted one is, rather than shown and
      // silently never read.
      try {
        watcher = await startLogWatcher(this.logPath, game);
      } catch {
        if (generation === this.generation) this.logUnreadable = true;
      }
    }
    if (generation === this.generation) this.watcher = watcher;
    this.gameStoresLoaded = true;
    this.#resetContext();
    void this.initialLogScan(this.logPath);
  }

  async adoptLogFile(path: string): Promise<void> {
    this.clearedByUser = false;
    this.chosenByHand = false;
    this.probeFailures = 0;
    this.logUnreadable = false;
    this.watcher = null;
    this.logPath = path;
    const generation = ++this.generation;
    await hostStoreSet(logPathKey(this.game), path);
    try {
      const state = await startLogWatcher(path, this.game);
      if (generation !== this.generation) return;
      this.watcher = state;
      this.#resetContext();
    } catch {
      if (generation !== this.generation) return;
      this.logUnreadable = true;
    }
    void this.initialLogScan(path);
  }

  /** A path picked with the file dialog: it is never replaced by the running game's log. */
  async adoptPickedLogFile(path: string): Promise<void> {
    const adopted = this.adoptLogFile(path);
    this.chosenByHand = true;
    await adopted;
  }

  async clearLogFile(): Promise<void> {
    this.generation++;
    this.clearedByUser = true;
    this.chosenByHand = false;
    this.logPath = '';
    this.watcher = null;
    this.logUnreadable = false;
    this.probeFailures = 0;
    await hostStoreRemove(logPathKey(this.game));
    await hostStoreRemove(logWatcherKey(this.game));
  }

  async initialLogScan(path: string): Promise<void> {
    if (!path) return;
    const started = performance.now();
    try {
      await this.#initialLogScan(path);
    } finally {
      measureSince('log-initial-scan', started);
    }
  }

  async #initialLogScan(path: string): Promise<void> {
    readLogTail(path, 0).then(
      (tail) => unchartedAreas.learn(tail.lines),
      () => {},
    );
    try {
      if (await activeCharacter.chooseFromLog(path)) {
        if (this.scanContext.areaId === null) this.scanContext.areaId = activeCharacter.lastArea;
        return;
      }
    } catch {
      // Placed from the log alone below.
    }
    try {
      const scene = await lastCampaignScene(path);
      if (scene && path === this.logPath) {
        campaignGuide.onScene(scene);
        campaignProgress.fillToGuide();
      }
    } catch {
      // The poll will find the way.
    }
  }

  sinks(): HandOffSinks {
    return {
      areaEntered: (e) => activeCharacter.onAreaEntered(e.areaId, e.level, e.timeMs, e.afterLogin),
      sceneToTimer: (scene, t) => campaignTimer.handleScene(scene, t),
      sceneSkipped: (areaId, level, scene) => activeCharacter.sceneSkipped(areaId, level, scene),
      sceneToGuide: (scene) => campaignGuide.onScene(scene),
      // A character of the log speaking is a player's local chat, not a line of the story.
      dialogueToGuide: (speaker, text) => {
        if (!activeCharacter.record(speaker)) campaignGuide.onDialogue(speaker, text);
      },
      fillToGuide: () => campaignProgress.fillToGuide(),
      linesToUncharted: (lines) => unchartedAreas.learn(lines),
      areaToTimer: (areaId, t) => campaignTimer.handleAreaId(areaId, t),
      levelUp: (e) => activeCharacter.onLevelUp(e.name, e.cls, e.level, e.timeMs, e.afterLogin),
      passive: (allocated, id) => activeCharacter.onPassive(allocated, id),
      linesToSession: (lines, name) => sessionStats.applyLines(lines, name),
      // While the game runs the presence follows the session; once it stops it is cleared.
      presence: () =>
        void presenceStore.update(overlay.status.gameRunning ? sessionStats.current : null),
      rewardCollected: (id) => permanentRewards.collect(id),
      rewardSteps: (ids) => campaignProgress.tickRewardSteps(ids),
      decoderZone: (areaId) => {
        if (areaId === this.lastDecoderZone) return;
        this.lastDecoderZone = areaId;
        void hostStoreSet(DECODER_ZONE_KEY, areaId);
        emit(DECODER_ZONE_EVENT, { areaId }).catch(() => {});
      },
      characterName: () => activeCharacter.current?.name ?? null,
    };
  }

  async pollLog(page?: MainPageState): Promise<void> {
    if (page?.disposed || this.pollBusy || !this.logPath || !this.watcher) return;
    this.pollBusy = true;
    const path = this.logPath;
    const watcher = this.watcher;
    const generation = this.generation;
    const started = performance.now();
    try {
      const collected = new Set(permanentRewards.collected);
      const changes = await readLogChanges(
        path,
        watcher,
        collected,
        this.scanContext,
        this.decoder,
      );
      if (generation !== this.generation || this.watcher !== watcher) return;
      this.watcher = changes.state;
      if (changes.changed)
        void hostStoreSet(logWatcherKey(this.game), JSON.stringify(changes.state));
      this.scanContext = changes.context;
      this.decoder = changes.decoder;
      this.probeFailures = 0;
      this.logUnreadable = false;
      handOff(changes, this.sinks());
      if (changes.lines.length) measureSince('log-poll', started);
    } catch {
      await this.probeLogFile(path);
    } finally {
      this.pollBusy = false;
    }
  }

  async probeLogFile(path: string): Promise<void> {
    try {
      await invoke('read_log_tail', { path, fromByte: FROM_END });
      this.probeFailures = 0;
    } catch {
      if (path !== this.logPath) return;
      this.probeFailures++;
      if (this.probeFailures >= PROBE_FAILURES_SHOWN) this.logUnreadable = true;
    }
  }

  /** Finds the log file by itself while none is set and the game runs (or the onboarding asks). */
  startLogAutoDetect(): () => void {
    return $effect.root(() => {
      $effect(() => {
        if (!this.gameStoresLoaded || this.logPath || this.clearedByUser) return;
        const running = overlay.status.gameRunning;
        if (!running && !this.onboardingLogFileStep) return;
        let cancelled = false;
        let ticks = 0;
        const attempt = async () => {
          if (cancelled || this.logPath || this.detectionBusy) return;
          try {
            const found = await invoke<unknown>('detect_log_file', { game: this.game });
            if (typeof found === 'string' && found && !cancelled && !this.logPath) {
              this.detectionError = '';
              await this.adoptLogFile(found);
            }
          } catch {
            // Quietly tried again on the next tick.
          }
        };
        const first = setTimeout(() => void attempt(), DETECT_FIRST_MS);
        let interval: ReturnType<typeof setInterval> | undefined;
        if (running)
          interval = setInterval(() => {
            ticks++;
            if (ticks >= DETECT_TICKS) clearInterval(interval);
            void attempt();
          }, DETECT_EVERY_MS);
        return () => {
          cancelled = true;
          clearTimeout(first);
          clearInterval(interval);
        };
      });
    });
  }

  /** Once per attachment, the running game's own log replaces an automatically found one. */
  startRunningGameLogCheck(page: MainPageState): () => void {
    return $effect.root(() => {
      $effect(() => {
        const attached = overlay.status.attached;
        const onboarding = page.onboardingShowing;
        const loaded = this.gameStoresLoaded;
        const path = this.logPath;
        const game = this.game;
        if (!attached) {
          this.askedThisAttachment = false;
          return;
        }
        if (this.askedThisAttachment || onboarding || !loaded) return;
        this.askedThisAttachment = true;
        if (!path || this.chosenByHand) return;
        invoke<unknown>('running_game_log_file', { game }).then(
          (answer) => {
            if (typeof answer !== 'string' || !answer.trim() || samePath(answer, path)) return;
            if (this.logPath === path && this.game === game && !this.chosenByHand)
              void this.adoptLogFile(answer);
          },
          () => {},
        );
      });
    });
  }

  /** Publishes the heads-up state whenever what it is computed from changes. */
  publishCampaignHud(page: MainPageState): () => void {
    return $effect.root(() => {
      $effect(() => {
        void page.languageCounter;
        this.hud.publish(campaignHudState());
      });
    });
  }
}

export const logFollow = new LogFollow();

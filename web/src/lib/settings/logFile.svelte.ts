// The log-file controls of the settings and the onboarding: Auto Detect, Browse and Clear.
// Following the log is the log follow-up's business; it installs itself with `setLogFollowUp`.
// Until it does, a small stand-in keeps the path and the watcher state in the host store.
import { hostStoreGet, hostStoreRemove, hostStoreSet } from '$lib/host';
import { m } from '$lib/paraglide/messages.js';
import { pickOne } from './dialog';
import { detectLogFile, logFileSize } from './logCommands';

export const GAME = 'poe2';
export const LOG_FILE_PATH_KEY = 'TALLOWMARK_POE2_LOG_FILE_PATH_V1';
export const LOG_WATCHER_KEY = 'TALLOWMARK_POE2_LOG_WATCHER_V1';

/** What the controls need of the log follow-up. */
export interface LogFollowUp {
  /** The followed log, empty for none. */
  readonly path: string;
  /** Whether a watcher state exists (the status line shows). */
  readonly watching: boolean;
  adoptLogFile(path: string): Promise<void>;
  /** A path picked by hand is never replaced by the running game's log. */
  markChosenByHand(): void;
  /**
   * The user cleared the log: automatic detection stays off, the chosen-by-hand mark and the
   * unreadable state go, the path and watcher empty and their keys are removed.
   */
  clearByUser(): void;
}

function errorText(error: unknown): string {
  return typeof error === 'string' ? error : error instanceof Error ? error.message : String(error);
}

class StoredLogFollowUp implements LogFollowUp {
  path = $state('');
  watcher = $state.raw<{ offset: number; setupTime: string } | null>(null);
  #loading: Promise<void> | undefined;

  get watching(): boolean {
    return this.watcher !== null;
  }

  load(): Promise<void> {
    this.#loading ??= (async () => {
      const [path, watcher] = await Promise.all([
        hostStoreGet(LOG_FILE_PATH_KEY),
        hostStoreGet(LOG_WATCHER_KEY),
      ]);
      if (this.path === '' && path) this.path = path;
      if (this.watcher === null && watcher) {
        try {
          const state = JSON.parse(watcher) as { offset?: unknown; setupTime?: unknown };
          if (typeof state.offset === 'number' && typeof state.setupTime === 'string')
            this.watcher = { offset: state.offset, setupTime: state.setupTime };
        } catch {
          // An unreadable watcher state leaves the log unfollowed until a file is adopted.
        }
      }
    })();
    return this.#loading;
  }

  async adoptLogFile(path: string): Promise<void> {
    this.watcher = null;
    this.path = path;
    await hostStoreSet(LOG_FILE_PATH_KEY, path);
    try {
      const offset = await logFileSize(path);
      if (this.path !== path) return;
      this.watcher = { offset, setupTime: new Date().toISOString() };
      await hostStoreSet(LOG_WATCHER_KEY, JSON.stringify(this.watcher));
    } catch {
      // The follow-up shows the unreadable state; the stand-in only leaves it unfollowed.
    }
  }

  markChosenByHand(): void {}

  clearByUser(): void {
    this.path = '';
    this.watcher = null;
    void hostStoreRemove(LOG_FILE_PATH_KEY);
    void hostStoreRemove(LOG_WATCHER_KEY);
  }
}

const standIn = new StoredLogFollowUp();
let followUp: LogFollowUp = standIn;

export function setLogFollowUp(next: LogFollowUp): void {
  followUp = next;
}

export function logFollowUp(): LogFollowUp {
  return followUp;
}

/** Loads the stand-in's stored path; nothing once the real follow-up is installed. */
export function loadLogFileState(): Promise<void> {
  return followUp === standIn ? standIn.load() : Promise.resolve();
}

class LogFileControls {
  /** The error line of the log-file controls. */
  error = $state('');
  /** A detection started here runs: every Auto Detect button is disabled. */
  busy = $state(false);

  get path(): string {
    return followUp.path;
  }

  get watching(): boolean {
    return followUp.watching;
  }

  async autoDetectLogFile(): Promise<void> {
    this.error = '';
    this.busy = true;
    try {
      const path = await detectLogFile(GAME);
      if (path) await followUp.adoptLogFile(path);
      else this.error = m.error_log_not_found();
    } catch (error) {
      console.error('log file detect', errorText(error));
      this.error = m.error_log_not_found();
    } finally {
      this.busy = false;
    }
  }

  async browseLogFile(): Promise<void> {
    this.error = '';
    let path: string | null;
    try {
      path = await pickOne({
        directory: false,
        filters: [
          { name: m.dialog_log_files(), extensions: ['log', 'txt'] },
          { name: m.dialog_all_files(), extensions: ['*'] },
        ],
      });
    } catch (error) {
      console.error('log file picker', errorText(error));
      this.error = m.error_failed_open_file_picker();
      return;
    }
    if (path === null) return;
    await followUp.adoptLogFile(path);
    followUp.markChosenByHand();
  }

  clearLogFile(): void {
    this.error = '';
    followUp.clearByUser();
  }
}

export const logFileControls = new LogFileControls();

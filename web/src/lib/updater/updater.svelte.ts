// Self-update: the background check at start and every two hours, the manual check of the
// About section, and installing an offer with its progress.
import { Channel, invoke } from '$lib/host';
import { m } from '$lib/paraglide/messages.js';
import { PRODUCT_PAGE_URL } from '$lib/i18n/hosts';
import type { MainPageState } from '$lib/main/page.svelte';
import { sameVersion } from './version';

export const CHECK_TIMEOUT_MS = 15_000;
export const INSTALL_TIMEOUT_MS = 600_000;

/** The shell's handle on a newer release. */
export interface UpdateHandle {
  rid: number;
  version: string;
  currentVersion?: string;
  date?: string | null;
  body?: string | null;
}

type DownloadEvent =
  | { event: 'Started'; data?: { contentLength?: number | null } }
  | { event: 'Progress'; data?: { chunkLength?: number } }
  | { event: 'Finished' };

function errorText(error: unknown): string {
  return typeof error === 'string' ? error : error instanceof Error ? error.message : String(error);
}

function asHandle(value: unknown): UpdateHandle | null {
  if (value === null || typeof value !== 'object') return null;
  const record = value as Record<string, unknown>;
  if (typeof record.rid !== 'number' || typeof record.version !== 'string')
    throw 'invalid update answer';
  return record as unknown as UpdateHandle;
}

export async function checkForUpdate(): Promise<UpdateHandle | null> {
  return asHandle(await invoke<unknown>('plugin:updater|check', { timeout: CHECK_TIMEOUT_MS }));
}

export function releaseHandle(handle: UpdateHandle): void {
  invoke('plugin:resources|close', { rid: handle.rid }).catch(() => {});
}

/** Progress as a whole percent, never past 100 (a server may send more than it announced). */
export function progressPercent(received: number, total: number): number {
  if (!(total > 0)) return 0;
  return Math.min(100, Math.max(0, Math.round((received / total) * 100)));
}

export function openProductPage(): void {
  invoke('plugin:opener|open_url', { url: PRODUCT_PAGE_URL }).catch(() => {});
}

export class Updater {
  offer = $state.raw<UpdateHandle | null>(null);
  installing = $state(false);
  progress = $state(0);
  dismissed = $state(false);
  checking = $state(false);
  checkMessage = $state('');
  installError = $state('');
  supported = $state(true);

  readonly #page: MainPageState;
  #started = false;

  constructor(page: MainPageState) {
    this.#page = page;
  }

  get bannerShown(): boolean {
    return this.offer !== null && !this.dismissed;
  }

  /** The page's update turn: at mount (which also asks `update_supported`) and every two hours. */
  backgroundTurn(): void {
    if (!this.#started) {
      this.#started = true;
      invoke<unknown>('update_supported').then(
        (answer) => {
          if (!this.#page.disposed) this.supported = answer !== false;
        },
        () => {},
      );
    }
    void this.backgroundCheck();
  }

  async backgroundCheck(): Promise<void> {
    if (this.installing || this.checking) return;
    let handle: UpdateHandle | null;
    try {
      handle = await checkForUpdate();
    } catch {
      return;
    }
    if (handle === null) return;
    if (
      this.#page.disposed ||
      this.installing ||
      (this.offer !== null && sameVersion(handle.version, this.offer.version))
    ) {
      releaseHandle(handle);
      return;
    }
    this.#take(handle);
  }

  #take(handle: UpdateHandle): void {
    const old = this.offer;
    if (old && old.rid !== handle.rid) releaseHandle(old);
    this.offer = handle;
    this.dismissed = false;
  }

  async manualCheck(): Promise<void> {
    if (this.checking) return;
    this.checking = true;
    this.checkMessage = '';
    try {
      const handle = await checkForUpdate();
      if (this.#page.disposed) {
        if (handle) releaseHandle(handle);
        return;
      }
      if (handle) {
        this.#take(handle);
        this.checkMessage = m.update_available({ version: handle.version });
      } else {
        this.checkMessage = m.update_up_to_date();
      }
    } catch (error) {
      console.error('update check', errorText(error));
      this.checkMessage = m.update_check_failed();
    } finally {
      this.checking = false;
    }
  }

  async installUpdate(): Promise<void> {
    const offer = this.offer;
    if (!offer || this.installing) return;
    this.installing = true;
    this.progress = 0;
    this.installError = '';
    let received = 0;
    let total = 0;
    const onEvent = new Channel<DownloadEvent>((message) => {
      switch (message?.event) {
        case 'Started':
          total = Number(message.data?.contentLength) || 0;
          break;
        case 'Progress':
          received += Number(message.data?.chunkLength) || 0;
          if (total > 0) this.progress = progressPercent(received, total);
          break;
        case 'Finished':
          this.progress = 100;
          break;
      }
    });
    try {
      await invoke('plugin:updater|download_and_install', {
        onEvent,
        rid: offer.rid,
        timeout: INSTALL_TIMEOUT_MS,
      });
      await invoke('plugin:process|restart');
    } catch (error) {
      this.installError = `${m.error_update_failed()} ${errorText(error)}`;
      this.installing = false;
    } finally {
      onEvent.close();
    }
  }
}

const updaters = new WeakMap<MainPageState, Updater>();

export function updaterOf(page: MainPageState): Updater {
  let updater = updaters.get(page);
  if (!updater) {
    updater = new Updater(page);
    updaters.set(page, updater);
  }
  return updater;
}

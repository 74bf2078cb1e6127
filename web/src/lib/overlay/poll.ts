// One pass of the overlay poll: keep the overlay attached to a running game, let go of it when
// the game is gone, and never run two passes at once.
import type { OverlayStatus } from './status.svelte';

export interface OverlayPollTarget {
  readonly disposed: boolean;
  refresh(): Promise<OverlayStatus>;
  attach(): Promise<unknown>;
  detach(): Promise<void>;
  setWithoutGame(value: boolean): void;
  setStatusError(text: string): void;
}

function errorText(error: unknown): string {
  if (typeof error === 'string') return error;
  if (error instanceof Error) return error.message;
  return String(error);
}

export class OverlayPoller {
  autoAttached = false;
  #busy = false;

  constructor(private readonly target: OverlayPollTarget) {}

  get busy(): boolean {
    return this.#busy;
  }

  /** Runs one pass; a call while a pass is in flight is dropped, not queued. */
  async poll(): Promise<void> {
    const target = this.target;
    if (target.disposed || this.#busy) return;
    this.#busy = true;
    try {
      const status = await target.refresh();
      if (status.gameRunning) target.setWithoutGame(false);
      target.setStatusError('');
      if (status.standalone) return;
      if (status.gameRunning && !status.attached) {
        try {
          await target.attach();
          this.autoAttached = true;
        } catch {
          // The window may be gone between the status and the attach; the next pass retries.
        }
        return;
      }
      if (!status.gameRunning && this.autoAttached) {
        await target.detach();
        this.autoAttached = false;
      } else {
        this.autoAttached = status.attached;
      }
    } catch (error) {
      if (!target.disposed) target.setStatusError(errorText(error));
    } finally {
      this.#busy = false;
    }
  }
}

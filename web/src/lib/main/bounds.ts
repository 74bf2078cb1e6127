// The main window's bounds, saved once the window has been still for a moment so that the host
// can put it back at the next start.
import {
  getCurrentWindow,
  hostStoreSet,
  type PhysicalPosition,
  type PhysicalSize,
  type WindowHandle,
} from '$lib/host';
import { WINDOW_BOUNDS_KEY } from './keys';

export const BOUNDS_DEBOUNCE_MS = 400;

/** The stored text: {x, y, width, height} in this order, integers in physical pixels. */
export function boundsRecord(position: PhysicalPosition, size: PhysicalSize): string {
  const int = (n: number) => Math.trunc(n);
  return JSON.stringify({
    x: int(position.x),
    y: int(position.y),
    width: int(size.width),
    height: int(size.height),
  });
}

export class BoundsSaver {
  #timer: ReturnType<typeof setTimeout> | undefined;

  constructor(private readonly win: WindowHandle = getCurrentWindow()) {}

  /** A move or resize: restarts the one timer. */
  changed(): void {
    clearTimeout(this.#timer);
    this.#timer = setTimeout(() => {
      this.#timer = undefined;
      void this.#save();
    }, BOUNDS_DEBOUNCE_MS);
  }

  async #save(): Promise<void> {
    try {
      // A maximised window's bounds are the monitor's, not the user's.
      if (await this.win.isMaximized()) return;
      const [position, size] = await Promise.all([this.win.outerPosition(), this.win.outerSize()]);
      await hostStoreSet(WINDOW_BOUNDS_KEY, boundsRecord(position, size));
    } catch {
      // Bounds that cannot be read are not saved; the next move tries again.
    }
  }

  cancel(): void {
    clearTimeout(this.#timer);
    this.#timer = undefined;
  }
}

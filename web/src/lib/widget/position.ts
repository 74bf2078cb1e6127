// Saves a widget's position once it has come to rest: every move restarts one timer.
import { getCurrentWindow, hostStoreSet, type WindowHandle } from '$lib/host';
import { widgetPositionKey } from './widgets';

export const WIDGET_POSITION_DEBOUNCE_MS = 400;

export class PositionSaver {
  #timer: ReturnType<typeof setTimeout> | undefined;

  constructor(private readonly win: WindowHandle = getCurrentWindow()) {}

  moved(): void {
    clearTimeout(this.#timer);
    this.#timer = setTimeout(() => {
      this.#timer = undefined;
      void this.#save();
    }, WIDGET_POSITION_DEBOUNCE_MS);
  }

  async #save(): Promise<void> {
    try {
      const { x, y } = await this.win.outerPosition();
      await hostStoreSet(widgetPositionKey(this.win.label), JSON.stringify({ x, y }));
    } catch {
      // A position that cannot be read is simply not saved.
    }
  }

  cancel(): void {
    clearTimeout(this.#timer);
    this.#timer = undefined;
  }
}

// Handles on the program's windows. Every op names its target window by label; the host checks
// the call against the grants of the calling window.
import { invoke, listen, type EventHandler, type UnlistenFn } from './bridge';

export interface PhysicalPosition {
  x: number;
  y: number;
}

export interface PhysicalSize {
  width: number;
  height: number;
}

/** The label of the window this page runs in: widget pages carry their kind in the query. */
export function currentWindowLabel(
  location: { pathname: string; search: string } = window.location,
): string {
  const segments = location.pathname.split('/').filter((s) => s.length > 0);
  if (segments.length > 0 && /^(it|en)$/i.test(segments[0])) segments.shift();
  if (segments[0] === 'widget') {
    const kind = new URLSearchParams(location.search).get('widget') ?? '';
    return `widget-${kind}`;
  }
  return 'main';
}

export class WindowHandle {
  /**
   * `own` marks the handle of the page's own window: its ops name no label, so the host applies
   * them to the calling window whatever the page believes its label to be.
   */
  constructor(
    readonly label: string,
    private readonly own = false,
  ) {}

  private op<T = null>(name: string, extra: Record<string, unknown> = {}): Promise<T> {
    const args = this.own ? extra : { label: this.label, ...extra };
    return invoke<T>(`plugin:window|${name}`, args);
  }

  show(): Promise<null> {
    return this.op('show');
  }
  hide(): Promise<null> {
    return this.op('hide');
  }
  close(): Promise<null> {
    return this.op('close');
  }
  minimize(): Promise<null> {
    return this.op('minimize');
  }
  toggleMaximize(): Promise<null> {
    return this.op('toggle_maximize');
  }
  /** What the drag region does on a double click. */
  internalToggleMaximize(): Promise<null> {
    return this.op('internal_toggle_maximize');
  }
  startDragging(): Promise<null> {
    return this.op('start_dragging');
  }
  setFocus(): Promise<null> {
    return this.op('set_focus');
  }
  setIgnoreCursorEvents(ignore: boolean): Promise<null> {
    return this.op('set_ignore_cursor_events', { value: ignore });
  }
  async isMaximized(): Promise<boolean> {
    return (await this.op<boolean>('is_maximized')) === true;
  }
  async isVisible(): Promise<boolean> {
    return (await this.op<boolean>('is_visible')) === true;
  }
  async outerPosition(): Promise<PhysicalPosition> {
    const p = await this.op<PhysicalPosition>('outer_position');
    if (!p || typeof p.x !== 'number' || typeof p.y !== 'number') throw 'invalid window position';
    return { x: p.x, y: p.y };
  }
  async outerSize(): Promise<PhysicalSize> {
    const s = await this.op<PhysicalSize>('outer_size');
    if (!s || typeof s.width !== 'number' || typeof s.height !== 'number')
      throw 'invalid window size';
    return { width: s.width, height: s.height };
  }

  /**
   * Window events: "shell://moved", "shell://resized", "shell://focus"... A move or resize that
   * the player started (through the window manager or the resize edges) carries `byPlayer:
   * true` beside its position or size. The host sends a page
   * only its own window's events, so only the own handle can follow them.
   */
  private onShell<T>(name: string, handler: EventHandler<T>): Promise<UnlistenFn> {
    if (!this.own) return Promise.reject(`window events of ${this.label} reach only its own page`);
    return listen<T>(`shell://${name}`, handler);
  }
  onMoved(handler: EventHandler<PhysicalPosition>): Promise<UnlistenFn> {
    return this.onShell('moved', handler);
  }
  onResized(handler: EventHandler<PhysicalSize>): Promise<UnlistenFn> {
    return this.onShell('resized', handler);
  }
  onFocus(handler: EventHandler<null>): Promise<UnlistenFn> {
    return this.onShell('focus', handler);
  }
  onBlur(handler: EventHandler<null>): Promise<UnlistenFn> {
    return this.onShell('blur', handler);
  }
}

let current: WindowHandle | undefined;

export function getCurrentWindow(): WindowHandle {
  current ??= new WindowHandle(currentWindowLabel(), true);
  return current;
}

/** Every window of the program, as handles. */
export async function getAllWindows(): Promise<WindowHandle[]> {
  const answer = await invoke<unknown>('plugin:window|get_all_windows');
  if (!Array.isArray(answer)) return [];
  const labels: string[] = [];
  for (const entry of answer) {
    if (typeof entry === 'string') labels.push(entry);
    else if (
      entry &&
      typeof entry === 'object' &&
      typeof (entry as { label?: unknown }).label === 'string'
    )
      labels.push((entry as { label: string }).label);
  }
  return labels.map((label) => new WindowHandle(label));
}

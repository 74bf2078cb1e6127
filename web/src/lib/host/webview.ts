// The page's web view: zoom and the file drag-and-drop events of its window.
import { invoke, listen, type UnlistenFn } from './bridge';
import { getCurrentWindow, type PhysicalPosition } from './window';

export type DragDropEvent =
  | { type: 'enter'; paths: string[]; position: PhysicalPosition }
  | { type: 'over'; position: PhysicalPosition }
  | { type: 'drop'; paths: string[]; position: PhysicalPosition }
  | { type: 'leave' };

interface DragPayload {
  paths?: unknown;
  position?: { x?: unknown; y?: unknown };
}

function paths(payload: DragPayload | null): string[] {
  const list = payload?.paths;
  return Array.isArray(list) ? list.filter((p): p is string => typeof p === 'string') : [];
}

function position(payload: DragPayload | null): PhysicalPosition {
  const x = Number(payload?.position?.x);
  const y = Number(payload?.position?.y);
  return { x: Number.isFinite(x) ? x : 0, y: Number.isFinite(y) ? y : 0 };
}

export class WebviewHandle {
  /** The own handle names no label: the host applies its ops to the calling web view. */
  constructor(
    readonly label: string,
    private readonly own = false,
  ) {}

  setZoom(scaleFactor: number): Promise<null> {
    const args = this.own ? { value: scaleFactor } : { label: this.label, value: scaleFactor };
    return invoke('plugin:webview|set_webview_zoom', args);
  }

  /** One handler for the four drag events; resolves with one operation that ends all four. */
  async onDragDropEvent(handler: (event: DragDropEvent) => void): Promise<UnlistenFn> {
    const on = (name: string, map: (payload: DragPayload | null) => DragDropEvent) =>
      listen<DragPayload | null>(
        `shell://drag-${name}`,
        (e) => handler(map(e.payload)),
        this.label,
      );
    const results = await Promise.allSettled([
      on('enter', (p) => ({ type: 'enter', paths: paths(p), position: position(p) })),
      on('over', (p) => ({ type: 'over', position: position(p) })),
      on('drop', (p) => ({ type: 'drop', paths: paths(p), position: position(p) })),
      on('leave', () => ({ type: 'leave' })),
    ]);
    const unlistens = results.flatMap((r) => (r.status === 'fulfilled' ? [r.value] : []));
    const failed = results.find((r): r is PromiseRejectedResult => r.status === 'rejected');
    if (failed) {
      unlistens.forEach((u) => u());
      throw failed.reason;
    }
    return () => unlistens.forEach((u) => u());
  }
}

let current: WebviewHandle | undefined;

export function getCurrentWebview(): WebviewHandle {
  current ??= new WebviewHandle(getCurrentWindow().label, true);
  return current;
}

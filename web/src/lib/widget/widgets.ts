// Widget windows as the main page sees them: one window per kind, labelled "widget-<kind>".
import { getAllWindows, hostStoreGet, invoke, type WindowHandle } from '$lib/host';

export const WIDGET_PREFIX = 'widget-';

export function widgetLabel(kind: string): string {
  return WIDGET_PREFIX + kind;
}

/** The host-store key of a widget's last position. */
export function widgetPositionKey(label: string): string {
  return `TALLOWMARK_WIDGET_POS_V1_${label}`;
}

export interface WidgetPosition {
  x?: number;
  y?: number;
}

/** The saved object, or null when it is absent, not a JSON object or unreadable. */
export function parseWidgetPosition(text: string | null): WidgetPosition | null {
  if (text === null) return null;
  let value: unknown;
  try {
    value = JSON.parse(text);
  } catch {
    return null;
  }
  if (value === null || typeof value !== 'object' || Array.isArray(value)) return null;
  const record = value as Record<string, unknown>;
  const position: WidgetPosition = {};
  if (typeof record.x === 'number' && Number.isFinite(record.x)) position.x = record.x;
  if (typeof record.y === 'number' && Number.isFinite(record.y)) position.y = record.y;
  return position;
}

export async function readWidgetPosition(label: string): Promise<WidgetPosition | null> {
  return parseWidgetPosition(await hostStoreGet(widgetPositionKey(label)));
}

async function findWindow(label: string): Promise<WindowHandle | undefined> {
  return (await getAllWindows()).find((w) => w.label === label);
}

export async function openWidget(kind: string): Promise<void> {
  const label = widgetLabel(kind);
  const existing = await findWindow(label);
  if (existing) {
    await existing.show();
    await existing.setFocus();
    return;
  }
  const saved = await readWidgetPosition(label);
  await invoke('create_widget_window', {
    label,
    widget: kind,
    x: saved?.x ?? null,
    y: saved?.y ?? null,
  });
}

export async function closeWidget(kind: string): Promise<void> {
  const existing = await findWindow(widgetLabel(kind));
  if (existing) await existing.close();
}

export async function isWidgetOpen(kind: string): Promise<boolean> {
  return (await findWindow(widgetLabel(kind))) !== undefined;
}

export async function toggleWidget(kind: string): Promise<void> {
  const existing = await findWindow(widgetLabel(kind));
  if (existing) await existing.close();
  else await openWidget(kind);
}

/** Every widget window takes or ignores the mouse; one that refuses does not stop the rest. */
export async function setWidgetsClickThrough(ignore: boolean): Promise<void> {
  const widgets = (await getAllWindows()).filter((w) => w.label.startsWith(WIDGET_PREFIX));
  await Promise.allSettled(widgets.map((w) => w.setIgnoreCursorEvents(ignore)));
}

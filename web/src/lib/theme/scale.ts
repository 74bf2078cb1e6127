// The interface scale: limits and the rules for reading a stored value.

export const UI_SCALE_STORAGE_KEY = 'TALLOWMARK_UI_SCALE_V1';
export const UI_SCALE_DEFAULT = 1.4;
export const UI_SCALE_MIN = 0.85;
export const UI_SCALE_MAX = 2;
export const UI_SCALE_STEP = 0.05;

export function clampUiScale(value: number): number {
  if (Number.isNaN(value)) return UI_SCALE_DEFAULT;
  return Math.min(UI_SCALE_MAX, Math.max(UI_SCALE_MIN, value));
}

/** Reads the leading number of the stored text ("1.2abc" is 1.2); anything else is the default. */
export function parseUiScale(stored: string | null | undefined): number {
  if (stored == null) return UI_SCALE_DEFAULT;
  const n = Number.parseFloat(stored);
  return Number.isNaN(n) ? UI_SCALE_DEFAULT : clampUiScale(n);
}

/** How much of the slider's track the scale fills, in whole percent. */
export function uiScaleFillPercent(scale: number): number {
  return Math.round(((scale - UI_SCALE_MIN) / (UI_SCALE_MAX - UI_SCALE_MIN)) * 100);
}

/** The slider's label, e.g. "125%". */
export function uiScaleLabel(scale: number): string {
  return `${Math.round(scale * 100)}%`;
}

// The colour themes and the rules for reading a stored choice.

export type ThemeId = 'default' | 'abyss' | 'breach' | 'ritual' | 'vaal' | 'aldur' | 'mono';

export interface ThemeInfo {
  id: ThemeId;
  /** Shown as it is in every interface language. */
  label: string;
  /** Background, surface, accent and text colours, for the theme picker. */
  swatches: readonly [string, string, string, string];
}

export const THEME_STORAGE_KEY = 'TALLOWMARK_THEME_V1';
export const THEME_CHANGED_EVENT = 'tm-theme-changed';
export const DEFAULT_THEME: ThemeId = 'default';

const THEMES: readonly ThemeInfo[] = [
  { id: 'default', label: 'Cinderwell', swatches: ['#1a1614', '#221d1a', '#ffb703', '#f8f1e5'] },
  { id: 'abyss', label: 'Abyss', swatches: ['#090c0a', '#0f1912', '#35bb58', '#dfece1'] },
  { id: 'breach', label: 'Breach', swatches: ['#100b14', '#1f1228', '#a347ef', '#efe8f5'] },
  { id: 'ritual', label: 'Ritual', swatches: ['#0c0808', '#200e0f', '#ad0445', '#9c9086'] },
  { id: 'vaal', label: 'Vaal', swatches: ['#0f0a09', '#22100f', '#c21628', '#a98e60'] },
  { id: 'aldur', label: 'Aldur', swatches: ['#070b14', '#0a1628', '#127eee', '#e4ecf5'] },
  { id: 'mono', label: 'Mono', swatches: ['#0a0a0a', '#161616', '#9e9e9e', '#ffffff'] },
];

export function themeList(): readonly ThemeInfo[] {
  return THEMES;
}

export function isThemeId(value: unknown): value is ThemeId {
  return typeof value === 'string' && THEMES.some((t) => t.id === value);
}

/** A stored value counts only when it is one of the ids exactly (no trimming, no case folding). */
export function parseStoredTheme(value: string | null | undefined): ThemeId {
  return isThemeId(value) ? value : DEFAULT_THEME;
}

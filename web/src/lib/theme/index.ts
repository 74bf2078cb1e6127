export {
  DEFAULT_THEME,
  isThemeId,
  parseStoredTheme,
  THEME_CHANGED_EVENT,
  THEME_STORAGE_KEY,
  themeList,
  type ThemeId,
  type ThemeInfo,
} from './themes';
export {
  clampUiScale,
  parseUiScale,
  UI_SCALE_DEFAULT,
  UI_SCALE_MAX,
  UI_SCALE_MIN,
  UI_SCALE_STEP,
  UI_SCALE_STORAGE_KEY,
  uiScaleFillPercent,
  uiScaleLabel,
} from './scale';
export {
  applyTheme,
  initTheme,
  initUiScale,
  setTheme,
  setUiScale,
  theme,
  uiScale,
} from './store.svelte';

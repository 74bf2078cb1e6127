// Storage keys the main page reads or writes itself.
export const WINDOW_BOUNDS_KEY = 'TALLOWMARK_WINDOW_BOUNDS_V1';
export const FULLSCREEN_NOTICE_DISMISSED_KEY = 'CW_FULLSCREEN_NOTICE_DISMISSED_V1';
export const CT_OPACITY_KEY = 'TALLOWMARK_CT_OPACITY_V1';
export const CAPTURE_HIDDEN_KEY = 'CW_CAPTURE_HIDDEN_V1';
export const BUILD_FOLDER_KEY = 'TALLOWMARK_BUILD_FOLDER_V1';
export const BUILD_ACTIVE_PATH_KEY = 'TALLOWMARK_BUILD_ACTIVE_PATH_V1';
export const CURRENT_BUILD_KEY = 'TALLOWMARK_POB_BUILD_V1';
export const ASIDE_BUILD_KEY = 'CW_POB_BUILD_ASIDE_V1';
export const TRIGGERS_KEY = 'TALLOWMARK_TRIGGERS_V1';

const KEY_NAME = /^(TALLOWMARK|CW)_[A-Z0-9]+(_[A-Z0-9]+)*_V[0-9]+(_[A-Za-z0-9-]+)?$/;

/** Upper-case words with the program's prefix and a version suffix, an entity after it. */
export function isStorageKeyName(key: string): boolean {
  return KEY_NAME.test(key);
}

import { describe, expect, it } from 'vitest';
import * as keys from './keys';
import { widgetPositionKey } from '$lib/widget/widgets';
import { CAPTURE_HIDDEN_KEY, GAME_MODE_KEY } from '$lib/overlay/status.svelte';

describe('storage key names', () => {
  it.each([
    ['TALLOWMARK_WINDOW_BOUNDS_V1', true],
    ['CW_FULLSCREEN_NOTICE_DISMISSED_V1', true],
    ['TALLOWMARK_POE2_LOG_FILE_PATH_V1', true],
    ['TALLOWMARK_WIDGET_POS_V1_widget-campaign-hud', true],
    ['TALLOWMARK_THEME_V2', true],
    ['TALLOWMARK_THEME', false],
    ['tallowmark_theme_v1', false],
    ['WICKMERE_THEME_V1', false],
    ['TALLOWMARK__V1', false],
  ])('%s is %s', (key, valid) => {
    expect(keys.isStorageKeyName(key)).toBe(valid);
  });

  const used = [
    ...Object.entries(keys).filter(([, v]) => typeof v === 'string'),
    ['widget', widgetPositionKey('widget-campaign-hud')],
    ['capture', CAPTURE_HIDDEN_KEY],
    ['game mode', GAME_MODE_KEY],
  ] as [string, string][];
  it.each(used)('%s key %s follows the convention', (_name, key) => {
    expect(keys.isStorageKeyName(key)).toBe(true);
  });
});

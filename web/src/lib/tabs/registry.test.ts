import { describe, expect, it } from 'vitest';
import { TAB_IDS, tabBar, validTab } from './registry';

describe('tabs', () => {
  it('lists the bar in its own order, icons last', () => {
    expect(tabBar().map((t) => [t.id, t.icon ?? ''])).toEqual([
      ['campaign', ''],
      ['build', ''],
      ['rewards', ''],
      ['stash', ''],
      ['price', ''],
      ['timer', 'clock'],
      ['session', 'bars'],
    ]);
    expect([...TAB_IDS].sort()).toEqual(
      tabBar()
        .map((t) => t.id)
        .sort(),
    );
  });

  it.each([
    ['build', 'build'],
    ['session', 'session'],
    ['settings', 'campaign'],
    ['', 'campaign'],
    [undefined, 'campaign'],
    ['Build', 'campaign'],
  ])('%j shows %s', (value, tab) => {
    expect(validTab(value)).toBe(tab);
  });
});

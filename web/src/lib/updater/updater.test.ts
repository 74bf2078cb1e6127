import { describe, expect, it } from 'vitest';
import { compareVersions, sameVersion } from './version';
import { progressPercent } from './updater.svelte';

describe('compareVersions', () => {
  it.each([
    ['1.0.12', '1.0.12', 0],
    ['1.0.13', '1.0.12', 1],
    ['1.0.9', '1.0.12', -1],
    ['2.0.0', '1.99.99', 1],
    ['v1.0.13', '1.0.13', 0],
    ['V1.0.13', '1.0.13', null],
    ['1.0.13-beta.1', '1.0.13', -1],
    ['1.0.13', '1.0.13-rc.1', 1],
    ['1.0.13-alpha', '1.0.13-beta', -1],
    ['1.0.13-beta.2', '1.0.13-beta.11', -1],
    ['1.0.13-beta', '1.0.13-beta.1', -1],
    ['1.0.13-1', '1.0.13-alpha', -1],
    ['1.0.13+build.5', '1.0.13', 0],
    ['1.0', '1.0.0', null],
    ['', '1.0.0', null],
  ])('%s against %s is %s', (a, b, order) => {
    const result = compareVersions(a, b);
    expect(result === null ? null : Math.sign(result)).toBe(order);
  });

  it.each([
    ['v1.0.13', '1.0.13', true],
    ['1.0.13', '1.0.14', false],
    ['nightly', 'nightly', true],
  ])('%s and %s are one release: %s', (a, b, same) => expect(sameVersion(a, b)).toBe(same));
});

describe('progressPercent', () => {
  it.each([
    [0, 0, 0],
    [300_000, 0, 0],
    [300_000, 1_000_000, 30],
    [600_000, 1_000_000, 60],
    [900_000, 1_000_000, 90],
    [1_200_000, 1_000_000, 100],
    [5, 1000, 1],
    [4, 1000, 0],
  ])('%d of %d bytes is %d %%', (received, total, percent) =>
    expect(progressPercent(received, total)).toBe(percent),
  );
});

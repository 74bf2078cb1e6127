import { describe, expect, it } from 'vitest';
import { parseClickThroughOpacity } from './opacity';

describe('parseClickThroughOpacity', () => {
  it.each<[string | null, number | null]>([
    ['0.4', 0.4],
    ['0.05', 0.05],
    ['0.9', 0.9],
    ['0', 0.05],
    ['-1', 0.05],
    ['1', 0.9],
    ['7', 0.9],
    [' 0.5 ', 0.5],
    ['abc', null],
    ['0.5abc', null],
    ['', null],
    ['Infinity', null],
    [null, null],
  ])('%j -> %j', (text, value) => {
    expect(parseClickThroughOpacity(text)).toBe(value);
  });
});

import { describe, expect, it } from 'vitest';
import { boundsRecord } from './bounds';

describe('boundsRecord', () => {
  it.each([
    [{ x: 10, y: 20 }, { width: 640, height: 860 }, '{"x":10,"y":20,"width":640,"height":860}'],
    [
      { x: -1920, y: -5 },
      { width: 328, height: 420 },
      '{"x":-1920,"y":-5,"width":328,"height":420}',
    ],
    [
      { x: 10.7, y: -0.5 },
      { width: 640.9, height: 860 },
      '{"x":10,"y":0,"width":640,"height":860}',
    ],
  ])('%j %j', (position, size, text) => {
    expect(boundsRecord(position, size)).toBe(text);
  });
});

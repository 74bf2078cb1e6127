import { inflateSync } from 'node:zlib';
import { describe, expect, it } from 'vitest';
import {
  RING_PIXELS,
  RING_STEP_MS,
  RING_STEPS,
  ringAnimation,
  ringStill,
} from '../../../scripts/waiting-ring.mjs';

interface Chunk {
  type: string;
  data: Buffer;
}

// The chunks of a PNG, in order.
function chunks(png: Buffer): Chunk[] {
  expect([...png.subarray(0, 8)]).toEqual([137, 80, 78, 71, 13, 10, 26, 10]);
  const out: Chunk[] = [];
  for (let at = 8; at < png.length;) {
    const length = png.readUInt32BE(at);
    out.push({
      type: png.toString('ascii', at + 4, at + 8),
      data: png.subarray(at + 8, at + 8 + length),
    });
    at += 12 + length;
  }
  return out;
}

// Alpha of each pixel of one frame (grey-and-alpha rows, filter byte 0).
function alphas(deflated: Buffer): (x: number, y: number) => number {
  const rows = inflateSync(deflated);
  const stride = 1 + RING_PIXELS * 2;
  expect(rows.length).toBe(RING_PIXELS * stride);
  return (x, y) => rows[y * stride + 1 + x * 2 + 1];
}

// Alpha on the middle of the ring's band, at `degrees` clockwise from the top.
function alphaAt(frame: (x: number, y: number) => number, degrees: number): number {
  const c = RING_PIXELS / 2;
  const r = (RING_PIXELS / 34) * 15.5;
  const a = (degrees * Math.PI) / 180;
  return frame(Math.floor(c + r * Math.sin(a)), Math.floor(c - r * Math.cos(a)));
}

describe('waiting ring image', () => {
  it('turns clockwise, one eighth a frame, four frames a second, for ever', () => {
    const list = chunks(ringAnimation());
    expect(list.at(-1)?.type).toBe('IEND');
    const control = list.find((c) => c.type === 'acTL')!;
    expect(control.data.readUInt32BE(0)).toBe(RING_STEPS);
    expect(control.data.readUInt32BE(4)).toBe(0);
    const frames = list.filter((c) => c.type === 'fcTL');
    expect(frames).toHaveLength(RING_STEPS);
    for (const f of frames)
      expect(f.data.readUInt16BE(20) / f.data.readUInt16BE(22)).toBe(RING_STEP_MS / 1000);
    // Frame data: the first in IDAT, the others in fdAT after their sequence number.
    const data = list
      .filter((c) => c.type === 'IDAT' || c.type === 'fdAT')
      .map((c) => (c.type === 'IDAT' ? c.data : c.data.subarray(4)));
    expect(data).toHaveLength(RING_STEPS);
    data.forEach((d, step) => {
      const frame = alphas(d);
      const full = step * 45;
      expect(alphaAt(frame, full)).toBe(255);
      expect(alphaAt(frame, full + 180)).toBe(64);
      expect(alphaAt(frame, full + 90)).toBe(64);
      expect(frame(RING_PIXELS / 2, RING_PIXELS / 2)).toBe(0);
      expect(frame(0, 0)).toBe(0);
    });
  });

  it('stands still at the first step', () => {
    const list = chunks(ringStill());
    expect(list.map((c) => c.type)).toEqual(['IHDR', 'IDAT', 'IEND']);
    const frame = alphas(list[1].data);
    expect(alphaAt(frame, 0)).toBe(255);
    expect(alphaAt(frame, 180)).toBe(64);
  });
});

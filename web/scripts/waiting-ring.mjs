// The waiting screen's busy ring as an animated PNG that the web engine steps by itself: eight
// steps a turn, four a second, drawn as the ring it replaces (a 34-pixel circle with a 3-pixel
// border, its top quarter full and the rest at a quarter). Only the alpha matters: the page uses
// it as a mask over the theme's colour, so one image serves every theme. Stepping by script
// costs a style change and a script wake-up per step; an image frame costs only the repaint.
// Served to the page as the virtual module `virtual:waiting-ring` (see the plug-in below).
import { deflateSync } from 'node:zlib';

export const RING_BOX = 34; // CSS pixels: the 28-pixel box and its 3-pixel border
export const RING_STEPS = 8;
export const RING_STEP_MS = 250;
// Drawn at four times its size, so that it stays sharp at the largest interface scale on a
// double-density screen.
export const RING_PIXELS = RING_BOX * 4;
const OUTER = RING_BOX / 2;
const INNER = OUTER - 3;
const FAINT = 0.25;
const SAMPLES = 4; // per pixel and axis, for the antialiased edges

const crcTable = Array.from({ length: 256 }, (_, n) => {
  let c = n;
  for (let k = 0; k < 8; k++) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
  return c >>> 0;
});

/** @param {Uint8Array} bytes */
function crc32(bytes) {
  let c = 0xffffffff;
  for (const b of bytes) c = crcTable[(c ^ b) & 0xff] ^ (c >>> 8);
  return (c ^ 0xffffffff) >>> 0;
}

/**
 * @param {string} type
 * @param {Buffer} data
 */
function chunk(type, data) {
  const out = Buffer.alloc(12 + data.length);
  out.writeUInt32BE(data.length, 0);
  out.write(type, 4, 'ascii');
  data.copy(out, 8);
  out.writeUInt32BE(crc32(out.subarray(4, 8 + data.length)), 8 + data.length);
  return out;
}

/**
 * Coverage of one point of the box (CSS pixels from its centre, y downwards) by the ring turned
 * `turn` steps clockwise: 1 on the full quarter, FAINT on the rest of the ring, 0 off it.
 * @param {number} x
 * @param {number} y
 * @param {number} turn
 */
export function ringCoverage(x, y, turn) {
  const r = Math.hypot(x, y);
  if (r > OUTER || r < INNER) return 0;
  // Turn the point back, so that the full quarter is always the top one: |x| < -y.
  const a = (-turn * 2 * Math.PI) / RING_STEPS;
  const bx = x * Math.cos(a) - y * Math.sin(a);
  const by = x * Math.sin(a) + y * Math.cos(a);
  return -by > Math.abs(bx) ? 1 : FAINT;
}

/**
 * One frame's rows, grey and alpha per pixel, each row led by its filter byte (none).
 * @param {number} turn
 */
function frameRows(turn) {
  const scale = RING_PIXELS / RING_BOX;
  const rows = Buffer.alloc(RING_PIXELS * (1 + RING_PIXELS * 2));
  let at = 0;
  for (let py = 0; py < RING_PIXELS; py++) {
    rows[at++] = 0;
    for (let px = 0; px < RING_PIXELS; px++) {
      let sum = 0;
      for (let j = 0; j < SAMPLES; j++)
        for (let i = 0; i < SAMPLES; i++)
          sum += ringCoverage(
            (px + (i + 0.5) / SAMPLES) / scale - OUTER,
            (py + (j + 0.5) / SAMPLES) / scale - OUTER,
            turn,
          );
      rows[at++] = 255;
      rows[at++] = Math.round((sum / (SAMPLES * SAMPLES)) * 255);
    }
  }
  return deflateSync(rows, { level: 9 });
}

function header() {
  const ihdr = Buffer.alloc(13);
  ihdr.writeUInt32BE(RING_PIXELS, 0);
  ihdr.writeUInt32BE(RING_PIXELS, 4);
  ihdr[8] = 8; // bit depth
  ihdr[9] = 4; // grey and alpha
  return [Buffer.from([137, 80, 78, 71, 13, 10, 26, 10]), chunk('IHDR', ihdr)];
}

/** The turning ring: an animated PNG of RING_STEPS frames, RING_STEP_MS each, looping forever. */
export function ringAnimation() {
  const parts = header();
  const control = Buffer.alloc(8);
  control.writeUInt32BE(RING_STEPS, 0);
  control.writeUInt32BE(0, 4); // plays forever
  parts.push(chunk('acTL', control));
  let sequence = 0;
  for (let turn = 0; turn < RING_STEPS; turn++) {
    const frame = Buffer.alloc(26);
    frame.writeUInt32BE(sequence++, 0);
    frame.writeUInt32BE(RING_PIXELS, 4);
    frame.writeUInt32BE(RING_PIXELS, 8);
    // offsets 12 and 16 stay 0; the delay is RING_STEP_MS / 1000 s
    frame.writeUInt16BE(RING_STEP_MS, 20);
    frame.writeUInt16BE(1000, 22);
    // dispose none, blend source: every frame replaces the whole image
    parts.push(chunk('fcTL', frame));
    const data = frameRows(turn);
    if (turn === 0) {
      parts.push(chunk('IDAT', data));
    } else {
      const seq = Buffer.alloc(4);
      seq.writeUInt32BE(sequence++, 0);
      parts.push(chunk('fdAT', Buffer.concat([seq, data])));
    }
  }
  parts.push(chunk('IEND', Buffer.alloc(0)));
  return Buffer.concat(parts);
}

/** The ring standing still at its first step: a plain PNG. */
export function ringStill() {
  return Buffer.concat([...header(), chunk('IDAT', frameRows(0)), chunk('IEND', Buffer.alloc(0))]);
}

const MODULE_ID = 'virtual:waiting-ring';
const RESOLVED_ID = '\0' + MODULE_ID;

/** Vite plug-in: `virtual:waiting-ring` exports both images as CSS image values. */
export function waitingRing() {
  /** @type {string | undefined} */
  let source;
  return {
    name: 'wickmere-waiting-ring',
    /** @param {string} id */
    resolveId(id) {
      return id === MODULE_ID ? RESOLVED_ID : undefined;
    },
    /** @param {string} id */
    load(id) {
      if (id !== RESOLVED_ID) return undefined;
      const url = (/** @type {Buffer} */ png) =>
        `url("data:image/png;base64,${png.toString('base64')}")`;
      source ??=
        `export const ringTurning = ${JSON.stringify(url(ringAnimation()))};\n` +
        `export const ringStanding = ${JSON.stringify(url(ringStill()))};\n`;
      return source;
    },
  };
}

import { describe, expect, it } from 'vitest';
import { onboardingPlacement, parseMonitor } from './placement';

const monitor = (
  work: [number, number, number, number] | null,
  scaleFactor = 1,
  whole: [number, number, number, number] = [0, 0, 1920, 1080],
) => ({
  position: { x: whole[0], y: whole[1] },
  size: { width: whole[2], height: whole[3] },
  workArea: work && {
    position: { x: work[0], y: work[1] },
    size: { width: work[2], height: work[3] },
  },
  scaleFactor,
});

describe('onboardingPlacement', () => {
  it.each([
    ['work area below a top panel', monitor([0, 32, 1920, 1048]), 860, { x: 16, y: 126 }],
    ['scale 2', monitor([0, 0, 3840, 2160], 2), 1720, { x: 32, y: 220 }],
    ['scale 1.25 rounds the inset', monitor([0, 0, 1920, 1080], 1.25), 860, { x: 20, y: 110 }],
    ['a second monitor to the left', monitor([-1280, 0, 1280, 1024], 1), 860, { x: -1264, y: 82 }],
    [
      'a window taller than the area stays at its top',
      monitor([0, 40, 1366, 728]),
      860,
      { x: 16, y: 40 },
    ],
    [
      'no work area: the whole monitor',
      monitor(null, 1, [100, 0, 1920, 1080]),
      860,
      { x: 116, y: 110 },
    ],
    ['half a pixel rounds up', monitor([0, 0, 1920, 1081]), 860, { x: 16, y: 111 }],
  ])('%s', (_name, m, height, expected) => {
    expect(onboardingPlacement(m, height)).toEqual(expected);
  });
});

describe('parseMonitor', () => {
  it('reads the shell record', () => {
    const record = monitor([0, 27, 1920, 1053], 1.5);
    expect(parseMonitor({ name: 'Xvfb', ...record })).toEqual(record);
  });

  it.each([null, 'monitor', {}, { position: { x: 0, y: 0 }, size: { width: 'wide', height: 1 } }])(
    '%j is no monitor',
    (value) => expect(parseMonitor(value)).toBeNull(),
  );

  it('takes a scale that is no positive number as 1 and a broken work area as none', () => {
    const parsed = parseMonitor({ ...monitor([0, 0, 10, 10]), scaleFactor: 0, workArea: { x: 1 } });
    expect(parsed?.scaleFactor).toBe(1);
    expect(parsed?.workArea).toBeNull();
  });
});

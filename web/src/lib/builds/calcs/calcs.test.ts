import { describe, expect, it, vi } from 'vitest';
import { Calculations, calcKey, formatNumber, groupChoices, xmlRootName } from './calc.svelte';

vi.mock('$lib/host', () => ({ invoke: vi.fn() }));

function deferred<T>() {
  let resolve!: (v: T) => void;
  const promise = new Promise<T>((r) => (resolve = r));
  return { promise, resolve };
}

describe('calculations', () => {
  it('caches a result under its key and under its own group, and asks again for another group', async () => {
    const calculate = vi.fn(async (_xml: string, group: number | null) => ({
      mainSocketGroup: group ?? 2,
      player: {},
    }));
    const calcs = new Calculations(calculate);
    await calcs.run(5, '<x/>', null);
    expect(calcs.cached(calcKey(5, null))).toBe(true);
    expect(calcs.cached(calcKey(5, 2))).toBe(true);
    await calcs.run(5, '<x/>', 2);
    expect(calculate).toHaveBeenCalledTimes(1);
    await calcs.run(5, '<x/>', 3);
    expect(calculate).toHaveBeenCalledTimes(2);
    expect(calculate).toHaveBeenLastCalledWith('<x/>', 3);
  });

  it('shows a late answer only under its own key', async () => {
    const slow = deferred<unknown>();
    const calculate = vi
      .fn()
      .mockReturnValueOnce(slow.promise)
      .mockResolvedValueOnce({ mainSocketGroup: 2, mainSkill: 'New' });
    const calcs = new Calculations(calculate);
    const first = calcs.run(1, '<x/>', null);
    await calcs.run(1, '<x/>', 2);
    slow.resolve({ mainSocketGroup: 1, mainSkill: 'Old' });
    await first;
    expect(calcs.state).toMatchObject({ kind: 'done', key: '1:2', result: { mainSkill: 'New' } });
  });

  it.each([
    ['an error answer', async () => ({ error: 'bad xml' }), 'bad xml'],
    ['a failed call', async () => Promise.reject('POB_MISSING'), 'POB_MISSING'],
  ])('treats %s as a failure and caches nothing', async (_name, answer, error) => {
    const calcs = new Calculations(vi.fn(answer));
    await calcs.run(1, '<x/>', null);
    expect(calcs.state).toEqual({ kind: 'failed', key: '1:build', error });
    expect(calcs.cached('1:build')).toBe(false);
  });

  it('resets the chosen group with a new import', () => {
    const calcs = new Calculations(vi.fn());
    calcs.choose(1, 3);
    expect(calcs.groupFor(1)).toBe(3);
    expect(calcs.groupFor(2)).toBeNull();
  });
});

describe('calculation display', () => {
  it.each([
    [1234567.8, '1.234.568'],
    [-3.4, '-3'],
    [1843, '1.843'],
    [null, '–'],
    [Number.NaN, '–'],
    [undefined, '–'],
  ])('formats %s as %s', (value, text) => {
    expect(formatNumber(value)).toBe(text);
  });

  it('offers enabled groups with an enabled active gem, numbered from 1', () => {
    expect(
      groupChoices({
        groups: [
          {
            enabled: true,
            label: '',
            gems: [
              { name: 'Arc', enabled: true },
              { name: 'Sup', enabled: true, support: true },
            ],
          },
          { enabled: false, gems: [{ name: 'Off', enabled: true }] },
          { enabled: true, gems: [{ name: 'Only support', enabled: true, support: true }] },
          { enabled: true, label: 'Herald', gems: [{ name: 'Herald of Ice', enabled: true }] },
        ],
      }),
    ).toEqual([
      { number: 1, label: 'Arc' },
      { number: 4, label: 'Herald' },
    ]);
  });

  it.each([
    ['<?xml version="1.0"?>\n<!-- a -->\n<PathOfBuilding2>', 'PathOfBuilding2'],
    ['<PathOfBuilding><x/>', 'PathOfBuilding'],
    ['not xml', ''],
  ])('reads the root of %s', (xml, root) => {
    expect(xmlRootName(xml)).toBe(root);
  });
});

import { describe, expect, it, vi } from 'vitest';
import {
  chooseLeague,
  DATA_UNAVAILABLE,
  isComplete,
  loadTradeData,
  TradeDataCache,
  type Invoke,
} from './data';

const STATS = {
  result: [
    {
      id: 'explicit',
      label: 'Explicit',
      entries: [{ id: 'e.1', text: '+# to Spirit', type: 'explicit' }, { id: 'e.2' }],
    },
  ],
};
const ITEMS = {
  result: [
    {
      id: 'accessory',
      entries: [{ type: 'Iron Ring' }, { name: 'Knot', type: 'Iron Ring' }, { type: 'Gold Ring' }],
    },
  ],
};
const LEAGUES = { result: [{ id: 'Standard' }, { id: 'Dawn of Embers' }, { id: 'Hardcore' }] };
const SHIPPED_STATS = {
  result: [{ id: 'explicit', entries: [{ id: 's.1', text: 'shipped', type: 'explicit' }] }],
};

function host(answers: Record<string, unknown>): Invoke {
  return (async (_cmd: string, args: Record<string, unknown>) => {
    const a = answers[args.kind as string];
    if (a instanceof Error || a === undefined) throw 'Trade non raggiungibile: no route';
    return a;
  }) as Invoke;
}

function files(map: Record<string, unknown>) {
  return vi.fn(async (path: string) =>
    path in map
      ? new Response(JSON.stringify(map[path]), { status: 200 })
      : new Response('', { status: 404 }),
  );
}

describe('loadTradeData', () => {
  it('uses the live lists when the trade answers', async () => {
    const fetcher = files({ '/data/price-it.json': { stats: { x: ['y'] } } });
    const data = await loadTradeData(
      host({ stats: STATS, items: ITEMS, leagues: LEAGUES }),
      fetcher,
    );
    expect(data.stats).toEqual([{ id: 'e.1', text: '+# to Spirit', type: 'explicit' }]);
    expect([...data.bases]).toEqual(['Iron Ring', 'Gold Ring']);
    expect([data.leagues, data.live, data.leaguesLive]).toEqual([
      ['Standard', 'Dawn of Embers', 'Hardcore'],
      true,
      true,
    ]);
    expect(data.italian).toEqual({ x: ['y'] });
    expect(fetcher.mock.calls.map((c) => c[0])).toEqual(['/data/price-it.json']);
    expect(isComplete(data)).toBe(true);
  });

  it('falls back to the shipped lists for a failed or empty answer', async () => {
    const fetcher = files({
      '/data/trade-stats.json': SHIPPED_STATS,
      '/data/trade-items.json': ITEMS,
    });
    const data = await loadTradeData(
      host({ stats: { result: [] }, leagues: { result: [] } }),
      fetcher,
    );
    expect(data.stats[0].id).toBe('s.1');
    expect([data.leagues, data.live, data.leaguesLive, data.italian]).toEqual([
      ['Standard', 'Hardcore'],
      false,
      false,
      {},
    ]);
    expect(isComplete(data)).toBe(false);
  });

  it('fails when a shipped list is missing too', async () => {
    await expect(
      loadTradeData(host({}), files({ '/data/trade-items.json': ITEMS })),
    ).rejects.toThrow(DATA_UNAVAILABLE);
  });

  it('only live leagues beyond Standard and Hardcore make the data complete', async () => {
    const data = await loadTradeData(
      host({
        stats: STATS,
        items: ITEMS,
        leagues: { result: [{ id: 'Standard' }, { id: 'Hardcore SSF' }] },
      }),
      files({}),
    );
    expect(isComplete(data)).toBe(false);
  });
});

describe('TradeDataCache', () => {
  it('runs one load at a time and keeps only complete data', async () => {
    let calls = 0;
    let leagues: unknown = { result: [] };
    const invoke = (async (_c: string, args: Record<string, unknown>) => {
      calls++;
      return { stats: STATS, items: ITEMS, leagues }[args.kind as string];
    }) as Invoke;
    const cache = new TradeDataCache(invoke, files({}));
    const [a, b] = await Promise.all([cache.get(), cache.get()]);
    expect(a).toBe(b);
    expect(calls).toBe(3);
    await cache.get(); // incomplete: loaded again
    expect(calls).toBe(6);
    leagues = LEAGUES;
    const complete = await cache.get();
    expect(await cache.get()).toBe(complete);
    expect(calls).toBe(9);
  });
});

describe('chooseLeague', () => {
  it.each([
    [
      'the saved league when listed',
      ['Standard', 'Dawn', 'Hardcore'],
      true,
      'Standard',
      'Standard',
      ['Standard', 'Dawn', 'Hardcore'],
    ],
    [
      'the saved league first when the list is not live',
      ['Standard', 'Hardcore'],
      false,
      'Dawn',
      'Dawn',
      ['Dawn', 'Standard', 'Hardcore'],
    ],
    [
      'a saved league that is gone',
      ['Standard', 'Dawn'],
      true,
      'Old',
      'Dawn',
      ['Standard', 'Dawn'],
    ],
    [
      'the first main league, not HC or SSF',
      ['Standard', 'HC Dawn', 'SSF Dawn', 'Dawn', 'Hardcore'],
      true,
      null,
      'Dawn',
      null,
    ],
    ['HC only', ['Standard', 'HC Dawn', 'SSF Dawn'], true, null, 'HC Dawn', null],
    ['a word starting with hc is no HC', ['Standard', 'Hcmania'], true, null, 'Hcmania', null],
    [
      'nothing but the permanent ones',
      ['Standard', 'Hardcore'],
      false,
      null,
      'Standard',
      ['Standard', 'Hardcore'],
    ],
  ])('%s', (_, leagues, live, saved, league, options) => {
    const choice = chooseLeague(leagues, live, saved);
    expect(choice.league).toBe(league);
    expect(choice.options).toEqual(options ?? leagues);
  });
});

// The trade reference data the price check works from: the live lists from the trade service
// through the host, with the copies shipped in /data/ when the service does not answer.
import { indexStats, type StatIndex, type TradeStat } from './match';

export interface TradeData {
  stats: TradeStat[];
  index: StatIndex;
  bases: Set<string>;
  leagues: string[];
  leaguesLive: boolean;
  italian: Record<string, string[]>;
  live: boolean;
  loadedAt: number;
}

export const DATA_UNAVAILABLE = 'Dati del trade non disponibili.';
export const LEAGUE_KEY = 'CW_PRICE_LEAGUE_PICKED';
export const AUTO_KEY = 'CW_PRICE_AUTO';

export type Invoke = <T>(cmd: string, args: Record<string, unknown>) => Promise<T>;
export type Fetch = (path: string) => Promise<Response>;

type Json = unknown;

function groups(list: Json): { entries?: unknown }[] {
  const result = (list as { result?: unknown } | null)?.result;
  return Array.isArray(result) ? (result as { entries?: unknown }[]) : [];
}

function entries(list: Json): Record<string, unknown>[] {
  const out: Record<string, unknown>[] = [];
  for (const group of groups(list))
    if (group && Array.isArray(group.entries))
      for (const e of group.entries) if (e && typeof e === 'object') out.push(e);
  return out;
}

export function statsOf(list: Json): TradeStat[] {
  return entries(list)
    .filter((e) => typeof e.id === 'string' && typeof e.text === 'string')
    .map((e) => ({ id: e.id as string, text: e.text as string, type: String(e.type ?? '') }));
}

export function basesOf(list: Json): Set<string> {
  const bases = new Set<string>();
  for (const e of entries(list))
    if (typeof e.type === 'string' && e.name === undefined) bases.add(e.type);
  return bases;
}

export function leaguesOf(list: Json): string[] {
  return groups(list)
    .map((l) => (l as { id?: unknown })?.id)
    .filter((id): id is string => typeof id === 'string' && id.length > 0);
}

const isMainLeague = (name: string) => !/standard|hardcore/i.test(name);

/** Complete data is kept for later uses; anything less is loaded again next time. */
export function isComplete(data: TradeData): boolean {
  return data.live && data.leaguesLive && data.leagues.some(isMainLeague);
}

async function live(invoke: Invoke, kind: string): Promise<Json | null> {
  try {
    const list = await invoke<Json>('price_check_data', { kind });
    return groups(list).length > 0 ? list : null;
  } catch {
    return null;
  }
}

async function shipped(fetcher: Fetch, path: string): Promise<Json> {
  let response: Response;
  try {
    response = await fetcher(path);
  } catch {
    throw new Error(DATA_UNAVAILABLE);
  }
  if (!response.ok) throw new Error(DATA_UNAVAILABLE);
  try {
    return await response.json();
  } catch {
    throw new Error(DATA_UNAVAILABLE);
  }
}

async function italianTable(fetcher: Fetch): Promise<Record<string, string[]>> {
  try {
    const response = await fetcher('/data/price-it.json');
    if (!response.ok) return {};
    const stats = ((await response.json()) as { stats?: unknown })?.stats;
    return stats && typeof stats === 'object' && !Array.isArray(stats)
      ? (stats as Record<string, string[]>)
      : {};
  } catch {
    return {};
  }
}

export async function loadTradeData(
  invoke: Invoke,
  fetcher: Fetch,
  now = Date.now,
): Promise<TradeData> {
  const [statsLive, itemsLive, leagueList] = await Promise.all([
    live(invoke, 'stats'),
    live(invoke, 'items'),
    live(invoke, 'leagues'),
  ]);
  const [statList, itemList, italian] = await Promise.all([
    statsLive ?? shipped(fetcher, '/data/trade-stats.json'),
    itemsLive ?? shipped(fetcher, '/data/trade-items.json'),
    italianTable(fetcher),
  ]);
  const stats = statsOf(statList);
  const liveLeagues = leagueList ? leaguesOf(leagueList) : [];
  return {
    stats,
    index: indexStats(stats),
    bases: basesOf(itemList),
    leagues: liveLeagues.length > 0 ? liveLeagues : ['Standard', 'Hardcore'],
    leaguesLive: liveLeagues.length > 0,
    italian,
    live: statsLive !== null && itemsLive !== null,
    loadedAt: now(),
  };
}

/** One load at a time for every view; only complete data outlives its load. */
export class TradeDataCache {
  private kept: TradeData | null = null;
  private running: Promise<TradeData> | null = null;

  constructor(
    private readonly invoke: Invoke,
    private readonly fetcher: Fetch,
  ) {}

  get(): Promise<TradeData> {
    if (this.kept) return Promise.resolve(this.kept);
    return this.reload();
  }

  reload(): Promise<TradeData> {
    if (this.running) return this.running;
    this.running = loadTradeData(this.invoke, this.fetcher)
      .then((data) => {
        this.kept = isComplete(data) ? data : null;
        return data;
      })
      .finally(() => (this.running = null));
    return this.running;
  }

  forget(): void {
    this.kept = null;
  }
}

export interface LeagueChoice {
  league: string;
  options: string[];
}

export function chooseLeague(leagues: string[], live: boolean, saved: string | null): LeagueChoice {
  if (saved && leagues.includes(saved)) return { league: saved, options: leagues };
  if (saved && !live) return { league: saved, options: [saved, ...leagues] };
  const main = leagues.filter(isMainLeague);
  const plain = main.find((l) => !/^(hc|ssf)\b/i.test(l));
  return { league: plain ?? main[0] ?? leagues[0] ?? '', options: leagues };
}

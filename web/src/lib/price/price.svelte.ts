// The price view's state: trade data, the item in hand, its matches, the search and the
// clipboard poll. One instance per mounted view; the trade data cache is shared.
import { invoke } from '$lib/host';
import {
  AUTO_KEY,
  chooseLeague,
  isComplete,
  LEAGUE_KEY,
  TradeDataCache,
  type Invoke,
  type TradeData,
} from './data';
import { HAS_RARITY_LINE, ItemTextError, parseItem, type ParsedItem } from './item';
import { buildQuery, chooseBase, initialTicks, matchMods, type StatMatch } from './match';
import { tradeErrorMessage } from './format';

export interface Listing {
  amount: number | null;
  currency: string;
  ilvl: number | null;
  indexed: string;
  name: string;
  typeLine: string;
}

export interface SearchResult {
  currency: string | null;
  min: number | null;
  results: Listing[];
  searchUrl: string;
  total: number;
}

export const POLL_MS = 1000;
const STALE_MS = 120_000;

export const tradeData = new TradeDataCache(invoke as Invoke, (path) => fetch(path));

function readLocal(key: string): string | null {
  try {
    return localStorage.getItem(key);
  } catch {
    return null;
  }
}

function writeLocal(key: string, value: string): void {
  try {
    localStorage.setItem(key, value);
  } catch {
    // Storage may be full or refused; the choice then lasts for this page only.
  }
}

export class PriceCheck {
  data = $state.raw<TradeData | null>(null);
  loading = $state(false);
  loadError = $state('');
  league = $state('');
  leagueOptions = $state.raw<string[]>([]);
  auto = $state(readLocal(AUTO_KEY) !== '0');
  pasted = $state('');
  item = $state.raw<ParsedItem | null>(null);
  base = $state('');
  matches = $state.raw<StatMatch[]>([]);
  ticks = $state<boolean[]>([]);
  unmatched = $state(0);
  searching = $state(false);
  searchError = $state('');
  result = $state.raw<SearchResult | null>(null);

  private lastSeen = '';
  private pendingSearch = false;
  private polling = false;
  private alive = true;

  constructor(private readonly cache: TradeDataCache = tradeData) {}

  /** Data that is not fully live, or none after a failed load: the note and its retry show. */
  get offline(): boolean {
    if (this.data === null) return this.loadError !== '';
    return !(this.data.live && this.data.leaguesLive);
  }

  /** Loads the data and polls the clipboard until the returned clean-up runs. */
  start(): () => void {
    void this.loadData();
    const timer = setInterval(() => void this.pollClipboard(), POLL_MS);
    return () => {
      this.alive = false;
      clearInterval(timer);
    };
  }

  async loadData(fresh = false): Promise<void> {
    if (this.loading) return;
    this.loading = true;
    this.loadError = '';
    try {
      const data = await (fresh ? this.cache.reload() : this.cache.get());
      if (!this.alive) return;
      this.adopt(data);
    } catch (e) {
      if (this.alive) this.loadError = e instanceof Error ? e.message : String(e);
    } finally {
      this.loading = false;
    }
    if (this.alive && this.data && this.pendingSearch) {
      this.pendingSearch = false;
      void this.search();
    }
  }

  private adopt(data: TradeData, rematch = true): void {
    this.data = data;
    const choice = chooseLeague(data.leagues, data.leaguesLive, readLocal(LEAGUE_KEY));
    this.league = choice.league;
    this.leagueOptions = choice.options;
    if (rematch && this.item) this.matchItem(this.item);
  }

  pickLeague(league: string): void {
    this.league = league;
    writeLocal(LEAGUE_KEY, league);
  }

  setAuto(on: boolean): void {
    this.auto = on;
    writeLocal(AUTO_KEY, on ? '1' : '0');
  }

  private matchItem(item: ParsedItem): void {
    if (!this.data) {
      this.matches = [];
      this.ticks = [];
      this.unmatched = 0;
      this.base = item.base;
      return;
    }
    const { matches, unmatched } = matchMods(item, this.data.index, this.data.italian);
    this.base = chooseBase(item, this.data.bases);
    this.matches = matches;
    this.ticks = initialTicks(matches);
    this.unmatched = unmatched;
  }

  /** Reads and matches a text; false (with the reason shown) when it is not an item. */
  useText(text: string): boolean {
    try {
      const item = parseItem(text);
      this.item = item;
      this.result = null;
      this.searchError = '';
      this.matchItem(item);
      return true;
    } catch (e) {
      this.searchError = e instanceof ItemTextError ? e.message : String(e);
      this.matches = [];
      this.ticks = [];
      this.unmatched = 0;
      return false;
    }
  }

  /** The "use this text" button: parses without searching, and the poll will not take it again. */
  usePasted(): void {
    this.lastSeen = this.pasted;
    this.useText(this.pasted);
  }

  async pollClipboard(): Promise<void> {
    if (this.searching || this.polling) return;
    this.polling = true;
    let text: string;
    try {
      text = await invoke<string>('price_check_clipboard', {});
    } catch {
      return;
    } finally {
      this.polling = false;
    }
    if (!this.alive || typeof text !== 'string' || !text || text === this.lastSeen) return;
    this.lastSeen = text;
    if (!HAS_RARITY_LINE.test(text)) return;
    this.pasted = text;
    if (!this.useText(text) || !this.auto || this.item?.rarity === 'Currency') return;
    if (this.data) void this.search();
    else this.pendingSearch = true;
  }

  get canSearch(): boolean {
    return (
      this.item !== null && this.data !== null && !this.searching && this.item.rarity !== 'Currency'
    );
  }

  async search(): Promise<void> {
    const item = this.item;
    if (!item || !this.data || this.searching) return;
    this.searching = true;
    this.searchError = '';
    this.result = null;
    try {
      if (!isComplete(this.data) && Date.now() - this.data.loadedAt > STALE_MS) {
        try {
          const fresh = await this.cache.reload();
          const ticked = new Set(
            this.matches.filter((_, i) => this.ticks[i]).map((m) => m.tradeText),
          );
          this.adopt(fresh, false);
          // Matches made on the shipped lists carry their ids, which the trade refuses: match
          // again on the new lists, keeping the player's ticks by stat text.
          this.matchItem(item);
          this.ticks = this.matches.map((m) => ticked.has(m.tradeText));
        } catch {
          // The data in hand still serves.
        }
      }
      const ticked = this.matches.filter((_, i) => this.ticks[i]);
      const query = buildQuery(item, this.base, ticked);
      const result = await invoke<SearchResult>('price_check_search', {
        queryJson: JSON.stringify(query),
        league: this.league,
      });
      if (this.alive) this.result = result;
    } catch (e) {
      if (this.alive) this.searchError = tradeErrorMessage(e);
    } finally {
      this.searching = false;
    }
  }
}

// Calculations of the active build by the host's engine: one cache per page keyed by the
// import and the skill group, and a result shown only under the key it was asked for.
import { invoke } from '$lib/host';
import { isRecord } from '../model';

export interface CalcGroup {
  enabled?: boolean;
  label?: string;
  gems?: { name?: string; enabled?: boolean; support?: boolean }[];
}

export interface CalcResult {
  error?: string;
  mainSocketGroup?: number;
  mainSkill?: string;
  groups?: CalcGroup[];
  player?: Record<string, number | null>;
  minion?: Record<string, number | null>;
}

export type CalcState =
  | { kind: 'idle' }
  | { kind: 'busy'; key: string }
  | { kind: 'failed'; key: string; error: string }
  | { kind: 'done'; key: string; result: CalcResult };

export const calcKey = (importedAt: number, group: number | null) =>
  `${importedAt}:${group ?? 'build'}`;

/** The name of the XML's first element, past the declaration and comments. */
export function xmlRootName(xml: string): string {
  const text = xml.replace(/^\uFEFF?\s*(?:<\?[\s\S]*?\?>\s*|<!--[\s\S]*?-->\s*)*/, '');
  return /^<([A-Za-z_][\w.:-]*)/.exec(text)?.[1] ?? '';
}

export function errorText(error: unknown): string {
  return typeof error === 'string' ? error : error instanceof Error ? error.message : String(error);
}

export class Calculations {
  state = $state.raw<CalcState>({ kind: 'idle' });
  /** The chosen skill group, for the import it was chosen on: a new import starts afresh. */
  #choice = $state.raw<{ importedAt: number; group: number } | null>(null);
  readonly #cache = new Map<string, CalcResult>();

  constructor(
    private readonly calculate = (xml: string, group: number | null) =>
      invoke<unknown>('pob_calc', group === null ? { xml } : { xml, mainSocketGroup: group }),
  ) {}

  async run(importedAt: number, xml: string, group: number | null, force = false): Promise<void> {
    const key = calcKey(importedAt, group);
    const cached = force ? undefined : this.#cache.get(key);
    if (cached) {
      this.state = { kind: 'done', key, result: cached };
      return;
    }
    this.state = { kind: 'busy', key };
    let answer: unknown;
    try {
      answer = await this.calculate(xml, group);
    } catch (error) {
      this.#settle(key, { kind: 'failed', key, error: errorText(error) });
      return;
    }
    if (!isRecord(answer) || typeof answer.error === 'string') {
      const error = isRecord(answer) ? String(answer.error) : 'no answer';
      this.#settle(key, { kind: 'failed', key, error });
      return;
    }
    const result = answer as CalcResult;
    this.#cache.set(key, result);
    if (typeof result.mainSocketGroup === 'number')
      this.#cache.set(calcKey(importedAt, result.mainSocketGroup), result);
    this.#settle(key, { kind: 'done', key, result });
  }

  /** A late answer for a key no longer wanted is cached but not shown. */
  #settle(key: string, next: CalcState): void {
    if (this.state.kind === 'busy' && this.state.key === key) this.state = next;
  }

  groupFor(importedAt: number): number | null {
    return this.#choice?.importedAt === importedAt ? this.#choice.group : null;
  }

  choose(importedAt: number, group: number): void {
    this.#choice = { importedAt, group };
  }

  cached(key: string): boolean {
    return this.#cache.has(key);
  }
}

// Four-digit numbers are grouped too (1.843), as every engine shows them then.
const GROUPING = new Intl.NumberFormat('it-IT', {
  maximumFractionDigits: 0,
  useGrouping: 'always',
});

export function formatNumber(value: unknown): string {
  return typeof value === 'number' && Number.isFinite(value) ? GROUPING.format(value) : '–';
}

export function groupChoices(result: CalcResult): { number: number; label: string }[] {
  const choices: { number: number; label: string }[] = [];
  (result.groups ?? []).forEach((group, i) => {
    if (!isRecord(group) || group.enabled !== true) return;
    const gems: unknown[] = Array.isArray(group.gems) ? group.gems : [];
    const actives = gems.filter(
      (g): g is { name?: unknown } => isRecord(g) && g.enabled === true && g.support !== true,
    );
    if (!actives.length) return;
    const label =
      typeof group.label === 'string' && group.label
        ? group.label
        : actives.map((g) => (typeof g.name === 'string' ? g.name : '')).join(', ');
    choices.push({ number: i + 1, label });
  });
  return choices;
}

/** The page's calculations: the cache outlives the sub-tab. */
export const calculations = new Calculations();

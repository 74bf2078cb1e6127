// The campaign panel's pure rules: objective kinds, statistics, towns, highlighted rewards,
// class names and the display state it keeps.
import { getLocale } from '$lib/i18n';
import { lineTime } from '../log/grammar';
import { campaignProgress, GUIDE_STATE_KEY } from '../guide/progress.svelte';
import type { RouteObjective } from '../route/route';
import { isRecord, readLocalJson, writeLocalJson } from '../storage';

export type ObjectiveKind = 'boss' | 'talk' | 'loot' | 'travel' | 'action';

const words = (list: string[]) => new RegExp(`\\b(${list.join('|')})\\b`, 'i');
const begins = (list: string[]) => new RegExp(`^(${list.join('|')})\\b`, 'i');

const BOSS = words(['kill', 'slay', 'fight', 'defeat', 'act boss']);
const TALK = /\btalk (to|again)\b|summon farrow|pick 1 of|offering/i;
const TALK_START = begins(['visit', 'hand', 'give', 'choose']);
const LOOT = words([
  'loot',
  'chest',
  'chests',
  'stash',
  'cache',
  'sarcophagus',
  'basket',
  'tools',
  'medallion',
  'grab',
  'farm',
  'corpse',
  'treasure',
]);
const TRAVEL_START = begins([
  'enter',
  'travel',
  'tp',
  'teleport',
  'take the waypoint',
  'exit',
  'head',
  'ride',
  'sail',
  'descend',
  'upstairs',
  'downstairs',
  'follow',
  'reach',
  'progress',
  'walk',
  'in town',
  'scout',
]);
const TRAVEL = /waypoint|exit to|then enter|tp back|\w*entrance\b/i;

/** The kind of an objective, from its English text; the first match wins. */
export function objectiveKind(text: string): ObjectiveKind {
  if (BOSS.test(text)) return 'boss';
  if (TALK.test(text) || TALK_START.test(text)) return 'talk';
  if (LOOT.test(text)) return 'loot';
  if (TRAVEL_START.test(text) || TRAVEL.test(text)) return 'travel';
  return 'action';
}

const PERMANENT = /permanent|skill points|ascendancy|spirit|maximum life|resistance|charm slot/i;
export const isPermanentReward = (text: string) => PERMANENT.test(text);

const TOWN = /encampment|ardura caravan|kingsmarch|hideaway|all that remains|\btown\b/i;
export const isTownZone = (englishName: string) => TOWN.test(englishName);

export function shownObjectives(objectives: readonly RouteObjective[], optional: boolean) {
  return objectives.filter((o) => !o.league && (!o.optional || optional));
}

export interface Stats {
  completed: number;
  total: number;
  pct: number;
  status: 'complete' | 'required' | 'none';
}

export function stats(objectives: readonly RouteObjective[], done: (id: string) => boolean): Stats {
  const total = objectives.length;
  const completed = objectives.filter((o) => done(o.id)).length;
  const pct = total ? Math.round((completed / total) * 100) : 0;
  let status: Stats['status'] = 'none';
  if (completed === total) status = 'complete';
  else if (objectives.every((o) => o.optional || done(o.id))) status = 'required';
  return { completed, total, pct, status };
}

const CLASS_NAMES: Record<string, string> = {
  Strega: 'Witch',
  Maga: 'Sorceress',
  Incantatrice: 'Sorceress',
  Guerriero: 'Warrior',
  Monaco: 'Monk',
  Mercenario: 'Mercenary',
  Cacciatrice: 'Huntress',
  Druido: 'Druid',
  Duellante: 'Duelist',
  Ombra: 'Shadow',
};
export const englishClass = (cls: string) => CLASS_NAMES[cls] ?? cls;

/** "today", "yesterday" or the day and short month (with the year when not this one). */
export function whenText(lastSeen: string, now: Date, today: string, yesterday: string): string {
  const time = lineTime(lastSeen);
  if (time === null) return '';
  const seen = new Date(time);
  const day = (d: Date) => `${d.getFullYear()}-${d.getMonth()}-${d.getDate()}`;
  if (day(seen) === day(now)) return today;
  const before = new Date(now);
  before.setDate(now.getDate() - 1);
  if (day(seen) === day(before)) return yesterday;
  return seen.toLocaleDateString(getLocale(), {
    day: 'numeric',
    month: 'short',
    ...(seen.getFullYear() !== now.getFullYear() ? { year: 'numeric' } : {}),
  });
}

export interface DisplayState {
  expandedActs: number[];
  expandedZones: string[];
  expandedTips: number[];
}

export function readDisplayState(): DisplayState {
  const value = readLocalJson(GUIDE_STATE_KEY);
  const numbers = (v: unknown) =>
    Array.isArray(v) ? v.filter((x): x is number => typeof x === 'number') : [];
  const texts = (v: unknown) =>
    Array.isArray(v) ? v.filter((x): x is string => typeof x === 'string') : [];
  if (!isRecord(value)) return { expandedActs: [], expandedZones: [], expandedTips: [] };
  return {
    expandedActs: numbers(value.expandedActs),
    expandedZones: texts(value.expandedZones),
    expandedTips: numbers(value.expandedTips),
  };
}

/**
 * Stores the display state. The key once held the progress as well: the progress store reads
 * those completions first, so writing the display state loses no ticked objective.
 */
export function writeDisplayState(state: DisplayState): void {
  campaignProgress.load();
  writeLocalJson(GUIDE_STATE_KEY, state);
}

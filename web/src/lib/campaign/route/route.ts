// The campaign route and its tables, as generated from data/campaign-route.txt, with the lookups
// that answer in the interface language and fall back to the English text.
import { getLocale } from '$lib/i18n';
import raw from './generated/route.json';

export interface RouteObjective {
  id: string;
  text: string;
  optional?: boolean;
  league?: boolean;
  notes?: string[];
  reward?: string;
  logReward?: string;
}

export interface RouteZone {
  id: string;
  name: string;
  scene?: string;
  objectives: RouteObjective[];
}

export interface RouteAct {
  number: number;
  name: string;
  enabled: boolean;
  temporary?: boolean;
  tips?: { text: string }[];
  zones: RouteZone[];
}

export interface PermanentReward {
  id: string;
  value: number;
  source: string;
  location: string;
  act: string;
  label?: string;
  element?: 'cold' | 'fire' | 'lightning';
}

export interface RewardGroup {
  id: string;
  label: string;
  color: string;
  rewards: PermanentReward[];
}

interface LanguageTable {
  acts?: Record<string, string>;
  zones?: Record<string, string>;
  objectives?: Record<string, string>;
  objectiveRewards?: Record<string, string>;
  notes?: Record<string, string[]>;
  actTips?: Record<string, string[]>;
  rewardGroups?: Record<string, string>;
  rewards?: Record<string, { label?: string; source?: string; location?: string }>;
  timerSegments?: Record<string, string>;
}

interface RouteData {
  acts: RouteAct[];
  areaNames: Record<string, string>;
  townScenes: string[];
  trialScenes: string[];
  subScenes: Record<string, string>;
  sideScenes: Record<string, string>;
  speakersIt: Record<string, string>;
  dialogue: { en: Record<string, string[]>; it: Record<string, string[]> };
  segments: { key: string; label: string }[];
  rewardGroups: RewardGroup[];
  i18n: Record<string, LanguageTable>;
}

const data = raw as unknown as RouteData;

/** Only enabled acts: the temporary interlude acts stay in the data but not in the route. */
export const ROUTE: readonly RouteAct[] = data.acts.filter((a) => a.enabled);
export const AREA_NAMES: Readonly<Record<string, string>> = data.areaNames;
export const TOWN_SCENES: ReadonlySet<string> = new Set(data.townScenes);
export const TRIAL_SCENES: ReadonlySet<string> = new Set(data.trialScenes);
export const SUB_SCENES: Readonly<Record<string, string>> = data.subScenes;
export const SIDE_SCENES: Readonly<Record<string, string>> = data.sideScenes;
export const SPEAKERS_IT: Readonly<Record<string, string>> = data.speakersIt;
export const DIALOGUE = data.dialogue;
export const TIMER_SEGMENTS = data.segments;
export const REWARD_GROUPS: readonly RewardGroup[] = data.rewardGroups;
/** Scene names of every zone of the data, the dropped interlude zones included. */
export const ZONE_SCENES: Readonly<Record<string, string>> = Object.fromEntries(
  data.acts.flatMap((a) => a.zones.filter((z) => z.scene).map((z) => [z.id, z.scene!])),
);

export interface FlatObjective {
  id: string;
  zoneId: string;
  optional: boolean;
  league: boolean;
}

export const FLAT_OBJECTIVES: readonly FlatObjective[] = ROUTE.flatMap((a) =>
  a.zones.flatMap((z) =>
    z.objectives.map((o) => ({
      id: o.id,
      zoneId: z.id,
      optional: !!o.optional,
      league: !!o.league,
    })),
  ),
);
export const OBJECTIVE_INDEX: ReadonlyMap<string, number> = new Map(
  FLAT_OBJECTIVES.map((o, i) => [o.id, i]),
);
export const OBJECTIVE_ZONE: ReadonlyMap<string, string> = new Map(
  FLAT_OBJECTIVES.map((o) => [o.id, o.zoneId]),
);
export const OBJECTIVES: ReadonlyMap<string, RouteObjective> = new Map(
  ROUTE.flatMap((a) => a.zones.flatMap((z) => z.objectives.map((o) => [o.id, o] as const))),
);
export const ZONES: ReadonlyMap<string, { zone: RouteZone; act: RouteAct }> = new Map(
  ROUTE.flatMap((act) => act.zones.map((zone) => [zone.id, { zone, act }] as const)),
);
/** The last objective of each zone that is not optional. */
export const LAST_REQUIRED: ReadonlyMap<string, string> = new Map(
  ROUTE.flatMap((a) =>
    a.zones.flatMap((z) => {
      const required = z.objectives.filter((o) => !o.optional);
      return required.length ? [[z.id, required[required.length - 1].id] as const] : [];
    }),
  ),
);
export const OBJECTIVES_BY_LOG_REWARD: ReadonlyMap<string, string[]> = (() => {
  const map = new Map<string, string[]>();
  for (const o of OBJECTIVES.values())
    if (o.logReward) map.set(o.logReward, [...(map.get(o.logReward) ?? []), o.id]);
  return map;
})();
export const PERMANENT_REWARDS: ReadonlyMap<string, PermanentReward> = new Map(
  REWARD_GROUPS.flatMap((g) => g.rewards.map((r) => [r.id, r] as const)),
);

function table(): LanguageTable {
  return data.i18n[getLocale()] ?? {};
}

export const actTitle = (n: number, fallback: string) => table().acts?.[n] ?? fallback;
export const zoneName = (id: string, fallback: string) => table().zones?.[id] ?? fallback;
export const segmentLabel = (key: string, fallback: string) =>
  table().timerSegments?.[key] ?? fallback;
export const objectiveText = (id: string, fallback: string) => table().objectives?.[id] ?? fallback;
export const objectiveReward = (id: string, fallback: string) =>
  table().objectiveRewards?.[id] ?? fallback;
export const objectiveNotes = (id: string, fallback: string[]) => table().notes?.[id] ?? fallback;
export const rewardField = (id: string, field: 'label' | 'source' | 'location', fallback: string) =>
  table().rewards?.[id]?.[field] ?? fallback;
export const rewardGroupLabel = (id: string, fallback: string) =>
  table().rewardGroups?.[id] ?? fallback;
export const actTip = (n: number, index: number, fallback: string) =>
  table().actTips?.[n]?.[index] ?? fallback;

/** Zone names of area identifiers; identifiers without a name are left out. */
export function zoneNamesOf(areaIds: readonly string[]): string[] {
  return areaIds.flatMap((id) => (AREA_NAMES[id] ? [AREA_NAMES[id]] : []));
}

/** Every scene name the guide and the trackers know, the interlude zones' included. */
const KNOWN_SCENES: ReadonlySet<string> = new Set([
  ...Object.values(ZONE_SCENES),
  ...Object.keys(SUB_SCENES),
  ...Object.keys(SIDE_SCENES),
  ...TOWN_SCENES,
  ...TRIAL_SCENES,
]);

const QUALIFIER = / \([^()]*\)$/;

/**
 * The scene the game shows for an area, in English: its zone name when that is a scene, else
 * the name without a qualifier the area table adds ("The Halani Gates (first visit)" is shown as
 * "The Halani Gates"); undefined when neither is a scene.
 */
export function routeSceneOfArea(areaId: string): string | undefined {
  const name = AREA_NAMES[areaId];
  if (!name) return undefined;
  if (KNOWN_SCENES.has(name)) return name;
  const base = name.replace(QUALIFIER, '');
  return base !== name && KNOWN_SCENES.has(base) ? base : undefined;
}

/** The scenes of area identifiers; areas without one are left out. */
export function sceneNamesOf(areaIds: readonly string[]): string[] {
  return areaIds.flatMap((id) => {
    const scene = routeSceneOfArea(id);
    return scene ? [scene] : [];
  });
}

/** A scene name as the guide matches it: trimmed, a sub-area read as its parent. */
export function canonicalScene(name: string): string {
  const trimmed = name.trim();
  return SUB_SCENES[trimmed] ?? trimmed;
}

export function sideObjectiveOf(name: string): string | undefined {
  return SIDE_SCENES[name.trim()];
}

/** The zone and act of a zone id in the interface language, or undefined outside the route. */
export function zonePlace(
  zoneId: string,
): { zone: string; act: string; number: number } | undefined {
  const found = ZONES.get(zoneId);
  if (!found) return undefined;
  return {
    zone: zoneName(found.zone.id, found.zone.name),
    act: actTitle(found.act.number, found.act.name),
    number: found.act.number,
  };
}

/** English titles of every act of the data, the dropped interludes included. */
export const ALL_ACT_NAMES: ReadonlyMap<number, string> = new Map(
  data.acts.map((a) => [a.number, a.name]),
);

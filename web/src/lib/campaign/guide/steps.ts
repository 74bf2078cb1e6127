// The guide's chain of steps, built once from the route: a scene step for each zone with a scene
// name, then a dialogue step for each line of evidence of its objectives.
import {
  DIALOGUE,
  ROUTE,
  SPEAKERS_IT,
  SUB_SCENES,
  TOWN_SCENES,
  TRIAL_SCENES,
  canonicalScene,
} from '../route/route';

export interface SceneStep {
  kind: 'scene';
  act: number;
  zoneId: string;
  scene: string;
}

export interface DialogueStep {
  kind: 'dialogue';
  act: number;
  zoneId: string;
  objectiveId: string;
  speaker: string;
  text: string;
}

export type Step = SceneStep | DialogueStep;

/** Mark-up dropped, lower case, runs of anything but letters and digits as one blank. */
export function normalise(text: string): string {
  return text
    .replace(/<<[^>]*>>|<[^>]*>/g, ' ')
    .toLowerCase()
    .replace(/[^\p{L}\p{N}]+/gu, ' ')
    .trim();
}

function splitLine(line: string): { speaker: string; text: string } | null {
  const at = line.indexOf(': ');
  if (at <= 0) return null;
  return { speaker: line.slice(0, at), text: line.slice(at + 2) };
}

export function buildSteps(): Step[] {
  const steps: Step[] = [];
  ROUTE.forEach((act, actIndex) => {
    for (const zone of act.zones) {
      if (zone.objectives.every((o) => o.league)) continue;
      if (zone.scene)
        steps.push({ kind: 'scene', act: actIndex, zoneId: zone.id, scene: zone.scene });
      for (const objective of zone.objectives) {
        if (objective.league) continue;
        const lines: { speaker: string; text: string }[] = [];
        for (const line of DIALOGUE.en[objective.id] ?? []) {
          const split = splitLine(line);
          if (split) lines.push(split);
        }
        for (const line of DIALOGUE.it[objective.id] ?? []) {
          const split = splitLine(line);
          if (!split) continue;
          lines.push(split);
          const english = SPEAKERS_IT[split.speaker];
          if (english) lines.push({ speaker: english, text: split.text });
        }
        for (const { speaker, text } of lines)
          steps.push({
            kind: 'dialogue',
            act: actIndex,
            zoneId: zone.id,
            objectiveId: objective.id,
            speaker: normalise(speaker),
            text: normalise(text),
          });
      }
    }
  });
  return steps;
}

export const STEPS: readonly Step[] = buildSteps();

export const isTownScene = (name: string) => TOWN_SCENES.has(name);
export const isTrialScene = (name: string) => TRIAL_SCENES.has(name);
export const isSubScene = (name: string) => name.trim() in SUB_SCENES;

const firstSceneIndex = new Map<string, number>();
const firstStepOfZone = new Map<string, number>();
const firstDialogueOf = new Map<string, number>();
STEPS.forEach((step, i) => {
  if (!firstStepOfZone.has(step.zoneId)) firstStepOfZone.set(step.zoneId, i);
  if (step.kind === 'scene' && !firstSceneIndex.has(step.scene)) firstSceneIndex.set(step.scene, i);
  if (step.kind === 'dialogue' && !firstDialogueOf.has(step.objectiveId))
    firstDialogueOf.set(step.objectiveId, i);
});

export const stepOfZone = (zoneId: string) => firstStepOfZone.get(zoneId);
export const stepOfObjective = (objectiveId: string) => firstDialogueOf.get(objectiveId);
export const firstStepOfScene = (scene: string) => firstSceneIndex.get(scene);

export function sceneOf(i: number): string | undefined {
  const step = STEPS[i];
  return step?.kind === 'scene' ? step.scene : undefined;
}

/**
 * The step a scene name moves the guide to from step t, or null for no move.
 */
export function matchScene(name: string, t: number): number | null {
  const scene = canonicalScene(name);
  const sub = isSubScene(name);
  const here = STEPS[t];
  if (!here) return null;
  if (sceneOf(0) === scene) return t === 0 ? null : 0;
  if (isTownScene(scene)) {
    for (let i = t + 1; i < STEPS.length; i++)
      if (STEPS[i].kind === 'scene') return sceneOf(i) === scene ? i : null;
    return null;
  }
  const zoneScene = STEPS.find((s) => s.zoneId === here.zoneId && s.kind === 'scene');
  if (zoneScene && (zoneScene as SceneStep).scene === scene) return null;

  let forward: number | null = null;
  let forwardCount = 0;
  if (!sub || t === 0) {
    let count = 0;
    for (let i = t + 1; i < STEPS.length; i++) {
      if (STEPS[i].kind !== 'scene') continue;
      count++;
      if (STEPS[i].act !== here.act && count > 10) break;
      if (sceneOf(i) === scene) {
        forward = i;
        forwardCount = count;
        break;
      }
    }
  }
  let back = 0;
  for (let i = t - 1; i >= 0 && STEPS[i].act === here.act; i--) {
    if (STEPS[i].kind !== 'scene') continue;
    back++;
    if (forward !== null && back > forwardCount) break;
    if (sceneOf(i) === scene) return STEPS[i].zoneId === here.zoneId ? null : i;
  }
  if (forward !== null) return forward;
  if (sub) return null;
  for (let i = t + 1; i < STEPS.length; i++) if (sceneOf(i) === scene) return i;
  for (let i = t - 1; i >= 0; i--)
    if (sceneOf(i) === scene && STEPS[i].zoneId !== here.zoneId && !isTrialScene(scene)) return i;
  return null;
}

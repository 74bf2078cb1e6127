// Writes the campaign route data that the front end loads (src/lib/campaign/route/generated/)
// from its one source, data/campaign-route.txt. Run by the build, the checks and the unit tests.
import { mkdirSync, readFileSync, writeFileSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';

const root = join(dirname(fileURLToPath(import.meta.url)), '..');
const SOURCE = join(root, 'data/campaign-route.txt');
const TARGET = join(root, 'src/lib/campaign/route/generated/route.json');
const LANGUAGES = ['de', 'es', 'fr', 'it', 'ja', 'ko', 'pt-br', 'ru', 'zh-cn'];

export function parseRouteSource(text) {
  const acts = [];
  const areaNames = {};
  const townScenes = [];
  const trialScenes = [];
  const subScenes = {};
  const sideScenes = {};
  const speakersIt = {};
  const segments = [];
  const rewardGroups = [];
  const dialogue = { en: {}, it: {} };
  const it = {
    acts: {},
    zones: {},
    objectives: {},
    objectiveRewards: {},
    notes: {},
    actTips: {},
    rewardGroups: {},
    rewards: {},
    timerSegments: {},
  };
  const ids = new Set();
  let act, zone, objective, group;

  const fail = (n, why) => {
    throw new Error(`campaign-route.txt:${n}: ${why}`);
  };
  const unique = (n, id) => {
    if (ids.has(id)) fail(n, `"${id}" given twice`);
    ids.add(id);
  };

  text.split('\n').forEach((raw, index) => {
    const n = index + 1;
    const line = raw.trim();
    if (!line || line.startsWith('#')) return;
    const space = line.indexOf(' ');
    const head = space < 0 ? line : line.slice(0, space);
    const fields = (space < 0 ? '' : line.slice(space + 1)).split(' | ').map((f) => f.trim());
    // Lines without a key ("town-scene | name") start their fields with the separator.
    if (fields[0].startsWith('| ')) fields[0] = fields[0].slice(2);
    const word = head;
    switch (head) {
      case 'act': {
        const [number, name, itName, flags = ''] = fields;
        act = { number: Number(number), name, enabled: !flags.includes('disabled'), zones: [] };
        if (flags.includes('temporary')) act.temporary = true;
        if (!Number.isInteger(act.number)) fail(n, 'act number');
        acts.push(act);
        if (itName) it.acts[act.number] = itName;
        zone = objective = undefined;
        break;
      }
      case 'zone': {
        if (!act) fail(n, 'zone outside an act');
        const [id, name, scene, itName] = fields;
        unique(n, id);
        zone = { id, name, objectives: [] };
        if (scene && scene !== '-') zone.scene = scene;
        act.zones.push(zone);
        if (itName) it.zones[id] = itName;
        objective = undefined;
        break;
      }
      case 'obj': {
        if (!zone) fail(n, 'objective outside a zone');
        const [id, flags, english, italian] = fields;
        unique(n, id);
        if (!english) fail(n, `objective ${id} has no text`);
        objective = { id, text: english };
        for (const flag of flags === '-' ? [] : flags.split(/\s+/)) {
          if (flag.startsWith('g=')) {
            objective.logReward = flag.slice(2);
            objective.optional = true;
          } else
            for (const c of flag) {
              if (c === 'o') objective.optional = true;
              else if (c === 'L') objective.league = true;
              else fail(n, `flag ${c}`);
            }
        }
        zone.objectives.push(objective);
        if (italian) it.objectives[id] = italian;
        break;
      }
      default:
        break;
    }
    if (head === 'tip' || line.startsWith('tip |')) {
      const [english, italian] = line
        .slice(line.indexOf('|') + 1)
        .split(' | ')
        .map((f) => f.trim());
      (act.tips ??= []).push({ text: english });
      if (italian) (it.actTips[act.number] ??= []).push(italian);
    } else if (line.startsWith('reward |') || line.startsWith('note |')) {
      if (!objective) fail(n, 'reward or note outside an objective');
      const [english, italian] = line
        .slice(line.indexOf('|') + 1)
        .split(' | ')
        .map((f) => f.trim());
      if (line.startsWith('reward')) {
        objective.reward = english;
        if (italian) it.objectiveRewards[objective.id] = italian;
      } else {
        (objective.notes ??= []).push(english);
        if (italian) (it.notes[objective.id] ??= []).push(italian);
      }
    } else if (word === 'say') {
      const [id, language, said] = fields;
      (dialogue[language] ?? fail(n, 'dialogue language'))[id] ??= [];
      dialogue[language][id].push(said);
    } else if (word === 'area') {
      areaNames[fields[0]] = fields[1];
    } else if (head === 'town-scene') {
      townScenes.push(fields[0]);
    } else if (head === 'trial-scene') {
      trialScenes.push(fields[0]);
    } else if (word === 'sub-scene') {
      const [name, parent] = line.slice('sub-scene '.length).split(' | ');
      subScenes[name.trim()] = parent.trim();
    } else if (word === 'side-scene') {
      const [name, id] = line.slice('side-scene '.length).split(' | ');
      sideScenes[name.trim()] = id.trim();
    } else if (word === 'speaker-it') {
      const [name, english] = line.slice('speaker-it '.length).split(' | ');
      speakersIt[name.trim()] = english.trim();
    } else if (word === 'segment') {
      const [keyName, english, italian] = fields;
      segments.push({ key: keyName, label: english });
      if (italian) it.timerSegments[keyName] = italian;
    } else if (word === 'group') {
      const [id, label, italian, color] = fields;
      group = { id, label, color, rewards: [] };
      rewardGroups.push(group);
      if (italian) it.rewardGroups[id] = italian;
    } else if (word === 'preward') {
      if (!group) fail(n, 'reward outside a group');
      const [id, value, actLabel, label, element, source, location, itSource, itLocation, itLabel] =
        fields;
      unique(n, id);
      const reward = { id, value: Number(value), source, location, act: actLabel };
      if (label !== '-') reward.label = label;
      if (element !== '-') reward.element = element;
      group.rewards.push(reward);
      it.rewards[id] = { source: itSource, location: itLocation };
      if (reward.label) {
        if (!itLabel) fail(n, `reward "${id}" has a label without its Italian one`);
        it.rewards[id].label = itLabel;
      }
    } else if (!['act', 'zone', 'obj'].includes(word) && head !== 'tip') {
      fail(n, `unknown line "${head}"`);
    }
  });

  const i18n = Object.fromEntries(LANGUAGES.map((l) => [l, l === 'it' ? it : {}]));
  return {
    acts,
    areaNames,
    townScenes,
    trialScenes,
    subScenes,
    sideScenes,
    speakersIt,
    dialogue,
    segments,
    rewardGroups,
    i18n,
  };
}

if (process.argv[1] === fileURLToPath(import.meta.url)) {
  const data = parseRouteSource(readFileSync(SOURCE, 'utf8'));
  mkdirSync(dirname(TARGET), { recursive: true });
  const text = JSON.stringify(data);
  let old = '';
  try {
    old = readFileSync(TARGET, 'utf8');
  } catch {
    // First run.
  }
  // Unchanged data leaves the file alone, so watchers do not rebuild for nothing.
  if (old !== text) writeFileSync(TARGET, text);
}

// The client log's line forms as the front end reads them. Stricter than the host's scan in a few
// places (the timestamp's digits, the "[INFO Client <digits>] " prefix, a comma behind a passive
// id, the level's digits), so that only lines the game itself writes move the guide.

const TIMESTAMP = /^(\d{4})\/(\d{2})\/(\d{2}) (\d{2}):(\d{2}):(\d{2})/;

// Lines come in bursts that share their second: the last whole stamp read is kept (a shorter or
// undated line must not become the prefix every later line is compared with). The local time of
// each hour is asked of Date once; minutes and seconds are added to it, which holds wherever
// clocks change on the hour.
let lastStamp = '';
let lastTime: number | null = null;
let lastHour = '';
let lastHourTime = NaN;

/** The line's timestamp as local time in ms, or null when the line does not begin with one. */
export function lineTime(line: string): number | null {
  if (lastStamp && line.startsWith(lastStamp)) return lastTime;
  const stamp = line.slice(0, 19);
  const match = TIMESTAMP.exec(stamp);
  if (!match) return null;
  const [y, mo, d, h, mi, s] = match.slice(1).map(Number);
  const hour = stamp.slice(0, 13);
  if (hour !== lastHour) {
    lastHour = hour;
    lastHourTime = new Date(y, mo - 1, d, h, 0, 0).getTime();
  }
  // Out-of-range fields are left to Date, as before.
  let time: number | null =
    mi < 60 && s < 60
      ? lastHourTime + mi * 60_000 + s * 1000
      : new Date(y, mo - 1, d, h, mi, s).getTime();
  if (!Number.isFinite(time)) time = null;
  lastStamp = stamp;
  lastTime = time;
  return time;
}

const CLIENT = /\[INFO Client \d+\] /;

/** The text after the first "[INFO Client <digits>] ", or null for lines of other levels. */
export function clientMessage(line: string): string | null {
  if (!line.includes('[INFO Client ')) return null;
  const match = CLIENT.exec(line);
  return match ? line.slice(match.index + match[0].length) : null;
}

const CHAT_MARKS = new Set(['&', '#', '$', '%', '^', '@']);

export function isChat(message: string): boolean {
  return message.length > 0 && CHAT_MARKS.has(message[0]);
}

/** A chat line is any line whose client message is chat. */
export function isChatLine(line: string): boolean {
  const message = clientMessage(line);
  return message !== null && isChat(message);
}

export function isLogin(line: string): boolean {
  if (!line.includes('Async connecting to ')) return false;
  const message = clientMessage(line);
  return (
    message !== null && message.startsWith('Async connecting to ') && message.includes('login')
  );
}

export interface AreaLine {
  areaId: string;
  level: number;
  seed: number | null;
}

const AREA = /Generating level (\d+) area "([^"]*)"( with seed (\d+))?/;

export function areaGeneration(line: string): AreaLine | null {
  if (!line.includes('Generating level ')) return null;
  const match = AREA.exec(line);
  if (!match) return null;
  return {
    areaId: match[2],
    level: Number(match[1]),
    seed: match[4] !== undefined ? Number(match[4]) : null,
  };
}

const SCENE_MARK = '[SCENE] Set Source [';

/** The scene name and where it sits in the line, or null. */
export function sceneLine(line: string): { name: string; start: number; end: number } | null {
  const at = line.indexOf(SCENE_MARK);
  if (at < 0) return null;
  const start = at + SCENE_MARK.length;
  const end = line.indexOf(']', start);
  if (end < 0) return null;
  return { name: line.slice(start, end), start, end };
}

const ACT_BANNER = /^(Act|Atto) (\d+)$/;

/** The act number of an act banner scene ("Act 3", "Atto 3"), or null. */
export function actBanner(name: string): number | null {
  const match = ACT_BANNER.exec(name.trim());
  return match ? Number(match[2]) : null;
}

/** Scene names that carry no zone. */
export function isPlaceholderScene(name: string): boolean {
  return name === '(null)' || name === '(unknown)' || actBanner(name) !== null;
}

const PASSIVE = /Successfully (un)?allocated passive skill id: ([^,]*),/;

export function passiveLine(line: string): { allocated: boolean; id: string } | null {
  if (!line.includes('allocated passive skill id: ')) return null;
  const match = PASSIVE.exec(line);
  if (!match) return null;
  const id = match[2].trim();
  return id ? { allocated: match[1] === undefined, id } : null;
}

const LEVEL_UP = /^: (\S+) \(([^)]+)\) (\D+) (\d+)$/;

export function levelUp(message: string): { name: string; cls: string; level: number } | null {
  if (!message.startsWith(': ')) return null;
  const match = LEVEL_UP.exec(message);
  if (!match) return null;
  const level = Number(match[4]);
  return Number.isSafeInteger(level) ? { name: match[1], cls: match[2], level } : null;
}

const DEATH = /^: (.+) (has been slain|ha perso la vita)\.$/;

export function death(message: string): string | null {
  const match = DEATH.exec(message);
  return match ? match[1] : null;
}

export function afk(message: string): boolean | null {
  if (message.startsWith(': AFK mode is now ON.') || message.startsWith(': Modalità AFK ATTIVA.'))
    return true;
  if (
    message.startsWith(': AFK mode is now OFF.') ||
    message.startsWith(': Modalità AFK DISATTIVATA.')
  )
    return false;
  return null;
}

export function focusChange(line: string): 'lost' | 'gained' | null {
  if (line.includes('[WINDOW] Lost focus')) return 'lost';
  if (line.includes('[WINDOW] Gained focus')) return 'gained';
  return null;
}

const REWARD_WORD = /(^|[^\p{L}\p{N}_])(received|gained|ricevuto|ottenuto)(?![\p{L}\p{N}_])/iu;

/** A reward line for the detector: dated, not chat, with one of the reward words. */
// A cheap look for the words before the exact whole-word test.
const REWARD_HINT = /received|gained|ricevuto|ottenuto/i;

export function isRewardLine(line: string): boolean {
  return (
    REWARD_HINT.test(line) && REWARD_WORD.test(line) && lineTime(line) !== null && !isChatLine(line)
  );
}

const DIALOGUE = /^([^:[]{1,60}): (.*)$/s;
// A speaker is a name: letters, blanks and the marks names use, never a digit or an underscore.
const SPEAKER = /^\p{L}[\p{L}\p{M} '’.,-]*$/u;
// The engine reports "Tile hash: …" and "Doodad hash: …" in the same shape as a spoken line.
const ENGINE_SPEAKER = /\bhash$/i;
const HAS_LETTER = /\p{L}/u;

export function dialogueLine(line: string): { speaker: string; text: string } | null {
  const message = clientMessage(line);
  if (message === null || isChat(message) || message.includes('passive skill id: ')) return null;
  const match = DIALOGUE.exec(message);
  if (!match) return null;
  const [, speaker, text] = match;
  if (!SPEAKER.test(speaker) || ENGINE_SPEAKER.test(speaker) || !HAS_LETTER.test(text)) return null;
  return { speaker, text };
}

export function isTownArea(areaId: string): boolean {
  return areaId.toLowerCase().endsWith('_town');
}

export function isHideoutArea(areaId: string): boolean {
  return areaId.toLowerCase().startsWith('hideout');
}

// The chord grammar shared by hot keys and trigger keys: modifiers in the order Ctrl, Shift,
// Alt, Meta and one key name, joined by "+" ("Ctrl+Shift+Comma", "Alt+F5", "F7").

export interface ChordParts {
  ctrl: boolean;
  shift: boolean;
  alt: boolean;
  meta: boolean;
  key: string;
}

/** What the chord functions read of a keyboard event. */
export interface KeyEventLike {
  key: string;
  code: string;
  ctrlKey: boolean;
  shiftKey: boolean;
  altKey: boolean;
  metaKey: boolean;
}

/** The record a trigger key becomes for the host's keyboard hook (a Windows key code). */
export interface TriggerChord {
  vk: number;
  ctrl: boolean;
  shift: boolean;
  alt: boolean;
}

const MODIFIER_WORDS: Record<string, keyof Omit<ChordParts, 'key'>> = {
  ctrl: 'ctrl',
  control: 'ctrl',
  shift: 'shift',
  alt: 'alt',
  option: 'alt',
  meta: 'meta',
  cmd: 'meta',
  command: 'meta',
  win: 'meta',
};

const KEY_WORDS: Record<string, string> = {
  ',': 'Comma',
  comma: 'Comma',
  '.': 'Period',
  period: 'Period',
  dot: 'Period',
  space: 'Space',
  spacebar: 'Space',
  esc: 'Escape',
  escape: 'Escape',
  enter: 'Enter',
  return: 'Enter',
  tab: 'Tab',
};

function normalizeKeyName(raw: string): string {
  const key = raw.trim();
  const word = KEY_WORDS[key.toLowerCase()];
  if (word) return word;
  if ([...key].length === 1 || /^f([1-9]|1[0-2])$/i.test(key)) return key.toUpperCase();
  return key;
}

/** The parts of a chord text, or null when it names no key or more than one. */
export function parseChord(text: string): ChordParts | null {
  const trimmed = text.trim();
  if (!trimmed) return null;
  const parts = trimmed
    .split('+')
    .map((p) => p.trim())
    .filter((p) => p.length > 0);
  const chord: ChordParts = { ctrl: false, shift: false, alt: false, meta: false, key: '' };
  let key: string | null = null;
  for (const part of parts) {
    const modifier = MODIFIER_WORDS[part.toLowerCase()];
    if (modifier) {
      chord[modifier] = true;
      continue;
    }
    if (key !== null) return null;
    key = part;
  }
  if (key === null) return null;
  chord.key = normalizeKeyName(key);
  return chord;
}

function joinChord(c: ChordParts): string {
  const parts: string[] = [];
  if (c.ctrl) parts.push('Ctrl');
  if (c.shift) parts.push('Shift');
  if (c.alt) parts.push('Alt');
  if (c.meta) parts.push('Meta');
  parts.push(c.key);
  return parts.join('+');
}

/** The canonical form of a chord text, or null when it is no chord. */
export function normalizeChord(text: string): string | null {
  const chord = parseChord(text);
  return chord ? joinChord(chord) : null;
}

/** A chord as the rows and notices show it: Comma and Period as their characters. */
export function displayChord(chord: string): string {
  return chord
    .split('+')
    .map((p) => (p === 'Comma' ? ',' : p === 'Period' ? '.' : p))
    .join('+');
}

/** The key's name by its physical position where the character would mislead. */
export function keyNameFromEvent(event: Pick<KeyEventLike, 'key' | 'code'>): string {
  const { code, key } = event;
  // Shifted digits and numpad keys are named by position, so Shift+1 stays "1".
  if (/^Digit[0-9]$/.test(code)) return code.slice(5);
  if (code.startsWith('Numpad') && [...key].length === 1) return code;
  if (code === 'Comma' || key === ',') return 'Comma';
  if (code === 'Period' || key === '.') return 'Period';
  if (key === ' ') return 'Space';
  if (key === 'Esc') return 'Escape';
  if (/^[a-zA-Z]$/.test(key)) return key.toUpperCase();
  // Layouts whose letters are not Latin still give the Latin name of the key.
  if (/^Key[A-Z]$/.test(code)) return code.slice(3);
  if ([...key].length === 1) return key.toUpperCase();
  return key;
}

const MODIFIER_KEYS = new Set(['Control', 'Shift', 'Alt', 'Meta']);

/** The chord an event spells, or null for a modifier pressed alone. */
export function chordFromEvent(event: KeyEventLike): string | null {
  if (MODIFIER_KEYS.has(event.key)) return null;
  return joinChord({
    ctrl: event.ctrlKey,
    shift: event.shiftKey,
    alt: event.altKey,
    meta: event.metaKey,
    key: keyNameFromEvent(event),
  });
}

const STANDALONE_KEYS =
  /^(F([1-9]|1[0-9]|2[0-4])|Numpad[0-9]|NumpadAdd|NumpadSubtract|NumpadMultiply|NumpadDivide|NumpadDecimal)$/;
const MODIFIED_KEYS = new Set([
  'Comma',
  'Period',
  'Space',
  'Enter',
  'Tab',
  'Backspace',
  'Delete',
  'Insert',
  'Home',
  'End',
  'PageUp',
  'PageDown',
  'ArrowUp',
  'ArrowDown',
  'ArrowLeft',
  'ArrowRight',
]);

/** Whether a chord can be a hot key: function and numpad keys alone, others with Ctrl/Alt/Meta. */
export function isUsableHotkey(text: string): boolean {
  const chord = parseChord(text);
  if (!chord) return false;
  if (STANDALONE_KEYS.test(chord.key)) return true;
  if (!/^[A-Z0-9]$/.test(chord.key) && !MODIFIED_KEYS.has(chord.key)) return false;
  return chord.ctrl || chord.alt || chord.meta;
}

/** Whether an event is exactly this chord: an extra modifier held is a mismatch. */
export function eventMatchesChord(event: KeyEventLike, text: string): boolean {
  const chord = parseChord(text);
  if (!chord) return false;
  return (
    event.ctrlKey === chord.ctrl &&
    event.shiftKey === chord.shift &&
    event.altKey === chord.alt &&
    event.metaKey === chord.meta &&
    keyNameFromEvent(event) === chord.key
  );
}

/** The global-shortcut service's spelling of a chord. */
export function toAccelerator(text: string): string | null {
  const chord = parseChord(text);
  if (!chord) return null;
  const parts: string[] = [];
  if (chord.ctrl) parts.push('CommandOrControl');
  if (chord.shift) parts.push('Shift');
  if (chord.alt) parts.push('Alt');
  if (chord.meta) parts.push('Super');
  parts.push(chord.key);
  return parts.join('+');
}

const TRIGGER_CODES: Record<string, number> = {
  Comma: 188,
  Period: 190,
  Space: 32,
  Enter: 13,
  Tab: 9,
  Escape: 27,
};

/** The Windows key code of a trigger key, or null when the hook cannot watch it. */
export function triggerKeyCode(key: string): number | null {
  if (/^[A-Za-z0-9]$/.test(key)) return key.toUpperCase().charCodeAt(0);
  const f = /^F([1-9]|1[0-2])$/.exec(key);
  if (f) return 111 + Number(f[1]);
  return TRIGGER_CODES[key] ?? null;
}

/** A trigger key as the host's record; Meta has no place there and is dropped. */
export function toTriggerChord(text: string): TriggerChord | null {
  const chord = parseChord(text);
  if (!chord) return null;
  const vk = triggerKeyCode(chord.key);
  if (vk === null) return null;
  return { vk, ctrl: chord.ctrl, shift: chord.shift, alt: chord.alt };
}

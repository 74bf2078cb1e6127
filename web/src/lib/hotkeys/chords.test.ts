import { describe, expect, it } from 'vitest';
import {
  chordFromEvent,
  displayChord,
  eventMatchesChord,
  isUsableHotkey,
  keyNameFromEvent,
  normalizeChord,
  toAccelerator,
  toTriggerChord,
  type KeyEventLike,
} from './chords';

const ev = (key: string, code: string, mods = ''): KeyEventLike => ({
  key,
  code,
  ctrlKey: mods.includes('c'),
  shiftKey: mods.includes('s'),
  altKey: mods.includes('a'),
  metaKey: mods.includes('m'),
});

describe('normalizeChord', () => {
  it.each([
    ['ctrl + shift + comma', 'Ctrl+Shift+Comma'],
    ['Control+Shift+,', 'Ctrl+Shift+Comma'],
    ['Shift+Ctrl+Comma', 'Ctrl+Shift+Comma'],
    ['ctrl+shift+c', 'Ctrl+Shift+C'],
    ['meta+alt+shift+ctrl+x', 'Ctrl+Shift+Alt+Meta+X'],
    ['cmd+win+a', 'Meta+A'],
    ['option+f5', 'Alt+F5'],
    ['f7', 'F7'],
    ['f13', 'f13'],
    ['F13', 'F13'],
    ['ctrl+.', 'Ctrl+Period'],
    ['Ctrl+dot', 'Ctrl+Period'],
    ['spacebar', 'Space'],
    ['esc', 'Escape'],
    ['Return', 'Enter'],
    ['TAB', 'Tab'],
    ['  Alt + ArrowUp ', 'Alt+ArrowUp'],
    ['numpad4', 'numpad4'],
    ['Ctrl+NumpadAdd', 'Ctrl+NumpadAdd'],
    ['ctrl+й', 'Ctrl+Й'],
    ['Ctrl+A+B', null],
    ['Ctrl+Shift', null],
    ['', null],
    ['   ', null],
    ['+', null],
    ['+ + +', null],
  ])('%j → %j', (text, expected) => {
    expect(normalizeChord(text)).toBe(expected);
  });
});

describe('displayChord', () => {
  it.each([
    ['Ctrl+Shift+Comma', 'Ctrl+Shift+,'],
    ['Alt+Period', 'Alt+.'],
    ['Ctrl+Shift+C', 'Ctrl+Shift+C'],
  ])('%s shows as %s', (chord, shown) => expect(displayChord(chord)).toBe(shown));
});

describe('keyNameFromEvent and chordFromEvent', () => {
  it.each([
    ['Shift+1 keeps the digit', ev('!', 'Digit1', 's'), '1', 'Shift+1'],
    ['a Cyrillic letter on KeyQ', ev('й', 'KeyQ', 'c'), 'Q', 'Ctrl+Q'],
    ['a Latin letter follows the layout', ev('z', 'KeyY', 'c'), 'Z', 'Ctrl+Z'],
    ['numpad with NumLock on', ev('7', 'Numpad7'), 'Numpad7', 'Numpad7'],
    ['numpad with NumLock off', ev('Home', 'Numpad7'), 'Home', 'Home'],
    ['numpad plus', ev('+', 'NumpadAdd', 'c'), 'NumpadAdd', 'Ctrl+NumpadAdd'],
    ['numpad decimal', ev('.', 'NumpadDecimal'), 'NumpadDecimal', 'NumpadDecimal'],
    ['numpad decimal without NumLock', ev('Delete', 'NumpadDecimal'), 'Delete', 'Delete'],
    ['comma by position', ev('<', 'Comma', 'cs'), 'Comma', 'Ctrl+Shift+Comma'],
    ['comma by character', ev(',', 'KeyM', 'c'), 'Comma', 'Ctrl+Comma'],
    ['period', ev('.', 'Period', 'a'), 'Period', 'Alt+Period'],
    ['space', ev(' ', 'Space', 'c'), 'Space', 'Ctrl+Space'],
    ['old escape name', ev('Esc', 'Escape'), 'Escape', 'Escape'],
    ['F13', ev('F13', 'F13'), 'F13', 'F13'],
    ['F20', ev('F20', 'F20', 's'), 'F20', 'Shift+F20'],
    ['Meta with a letter', ev('k', 'KeyK', 'm'), 'K', 'Meta+K'],
    ['all modifiers in order', ev('X', 'KeyX', 'masc'), 'X', 'Ctrl+Shift+Alt+Meta+X'],
    ['a named key', ev('ArrowUp', 'ArrowUp', 'a'), 'ArrowUp', 'Alt+ArrowUp'],
    ['other punctuation', ev('-', 'Minus', 'cs'), '-', 'Ctrl+Shift+-'],
  ])('%s', (_name, event, key, chord) => {
    expect(keyNameFromEvent(event)).toBe(key);
    expect(chordFromEvent(event)).toBe(chord);
  });

  it.each(['Control', 'Shift', 'Alt', 'Meta'])('%s alone is no chord', (key) => {
    expect(chordFromEvent(ev(key, `${key}Left`, 'csam'))).toBeNull();
  });
});

describe('isUsableHotkey', () => {
  it.each([
    ['Shift+A', false],
    ['A', false],
    ['Escape', false],
    ['Ctrl+Escape', false],
    ['Ctrl+Shift+-', false],
    ['Ctrl+Shift+minus', false],
    ['F9', true],
    ['F13', true],
    ['F20', true],
    ['F24', true],
    ['F25', false],
    ['f13', false],
    ['Numpad5', true],
    ['NumpadDecimal', true],
    ['NumpadEnter', false],
    ['Alt+ArrowUp', true],
    ['Shift+ArrowUp', false],
    ['Ctrl+Shift+C', true],
    ['Meta+K', true],
    ['Alt+7', true],
    ['Ctrl+Shift+Comma', true],
    ['Ctrl+PageDown', true],
    ['Ctrl+Й', false],
    ['Ctrl+A+B', false],
    ['', false],
  ])('%j is %s', (text, usable) => expect(isUsableHotkey(text)).toBe(usable));
});

describe('eventMatchesChord', () => {
  it.each([
    [ev('<', 'Comma', 'cs'), 'Ctrl+Shift+Comma', true],
    [ev(',', 'Comma', 'csa'), 'Ctrl+Shift+Comma', false],
    [ev('r', 'KeyR', 'c'), 'Ctrl+Shift+R', false],
    [ev('R', 'KeyR', 'cs'), 'ctrl+shift+r', true],
    [ev('к', 'KeyR', 'cs'), 'Ctrl+Shift+R', true],
    [ev('r', 'KeyR', 'cs'), 'Ctrl+R+T', false],
  ])('%j against %s is %s', (event, chord, matches) =>
    expect(eventMatchesChord(event, chord)).toBe(matches),
  );
});

describe('toAccelerator', () => {
  it.each([
    ['Ctrl+Shift+Comma', 'CommandOrControl+Shift+Comma'],
    ['Meta+Alt+F5', 'Alt+Super+F5'],
    ['Ctrl+Shift+Alt+Meta+Numpad0', 'CommandOrControl+Shift+Alt+Super+Numpad0'],
    ['F13', 'F13'],
    ['Ctrl+A+B', null],
  ])('%s → %s', (chord, accelerator) => expect(toAccelerator(chord)).toBe(accelerator));
});

describe('toTriggerChord', () => {
  const plain = { ctrl: false, shift: false, alt: false };
  it.each([
    ['I', { vk: 73, ...plain }],
    ['i', { vk: 73, ...plain }],
    ['Ctrl+U', { vk: 85, ...plain, ctrl: true }],
    ['Meta+I', { vk: 73, ...plain }],
    ['Shift+Alt+0', { vk: 48, ...plain, shift: true, alt: true }],
    ['9', { vk: 57, ...plain }],
    ['F1', { vk: 112, ...plain }],
    ['F12', { vk: 123, ...plain }],
    ['Comma', { vk: 188, ...plain }],
    ['Period', { vk: 190, ...plain }],
    ['Space', { vk: 32, ...plain }],
    ['Enter', { vk: 13, ...plain }],
    ['Tab', { vk: 9, ...plain }],
    ['Escape', { vk: 27, ...plain }],
    ['F13', null],
    ['ArrowUp', null],
    ['-', null],
    ['Й', null],
    ['Ctrl+Shift', null],
  ])('%s → %j', (text, record) => expect(toTriggerChord(text)).toEqual(record));
});

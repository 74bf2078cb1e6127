import { describe, expect, it } from 'vitest';
import { assignHotkey, defaultHotkeys, parseHotkeys, parseTriggers } from './actions';

describe('parseHotkeys', () => {
  const defaults = defaultHotkeys();
  it.each([
    ['nothing stored', null, {}],
    ['not JSON', '{nope', {}],
    ['an array', '["Ctrl+Alt+K"]', {}],
    [
      'one unparsable entry keeps its default',
      '{"toggleHidden":"Ctrl+A+B","toggleClickThrough":"alt+k"}',
      { toggleClickThrough: 'Alt+K' },
    ],
    [
      'a value that is not text',
      '{"toggleHidden":5,"copyRegex":"ctrl+shift+comma"}',
      { copyRegex: 'Ctrl+Shift+Comma' },
    ],
    ['unknown ids are ignored', '{"launchRockets":"Ctrl+L"}', {}],
    ['an unusable chord is kept as stored', '{"toggleHidden":"A"}', { toggleHidden: 'A' }],
  ])('%s', (_name, text, changes) => {
    expect(parseHotkeys(text)).toEqual({ ...defaults, ...changes });
  });
});

describe('assignHotkey', () => {
  const defaults = defaultHotkeys();
  it('swaps with the action that held the chord', () => {
    expect(assignHotkey(defaults, 'toggleHidden', 'ctrl+shift+c')).toEqual({
      ...defaults,
      toggleHidden: 'Ctrl+Shift+C',
      toggleClickThrough: 'Ctrl+Shift+H',
    });
  });
  it('takes a free chord alone', () => {
    expect(assignHotkey(defaults, 'copyRegex', 'Alt+F5')).toEqual({
      ...defaults,
      copyRegex: 'Alt+F5',
    });
  });
  it('keeps a text that does not normalise as entered', () => {
    expect(assignHotkey(defaults, 'copyRegex', 'Ctrl+A+B').copyRegex).toBe('Ctrl+A+B');
  });
  it('leaves the map it was given alone', () => {
    const before = { ...defaults };
    assignHotkey(defaults, 'toggleHidden', 'Ctrl+Shift+C');
    expect(defaults).toEqual(before);
  });
});

describe('parseTriggers', () => {
  it.each([
    ['nothing stored', null, { mode: 'hideOnly', keys: [] }],
    ['not JSON', 'toggle', { mode: 'hideOnly', keys: [] }],
    ['JSON null', 'null', { mode: 'hideOnly', keys: [] }],
    ['toggle mode', '{"mode":"toggle","keys":["i"]}', { mode: 'toggle', keys: ['I'] }],
    [
      'a mode in other case is the default',
      '{"mode":"Toggle","keys":[]}',
      { mode: 'hideOnly', keys: [] },
    ],
    [
      'keys that do not normalise are dropped',
      '{"keys":["ctrl+u","Ctrl+A+B","", " + "]}',
      { mode: 'hideOnly', keys: ['Ctrl+U'] },
    ],
    [
      'a chord without a trigger record stays',
      '{"keys":["F13","arrowup"]}',
      { mode: 'hideOnly', keys: ['F13', 'arrowup'] },
    ],
    ['non-text keys become text', '{"keys":[7, true]}', { mode: 'hideOnly', keys: ['7', 'true'] }],
    ['keys that are not a list', '{"mode":"toggle","keys":"I"}', { mode: 'toggle', keys: [] }],
    [
      'two spellings of one chord are one trigger, in the order first given',
      '{"keys":["i","I","Ctrl+U","Shift+Ctrl+I","Ctrl+Shift+I"]}',
      { mode: 'hideOnly', keys: ['I', 'Ctrl+U', 'Ctrl+Shift+I'] },
    ],
  ])('%s', (_name, text, expected) => {
    expect(parseTriggers(text)).toEqual(expected);
  });
});

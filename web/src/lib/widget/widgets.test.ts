import { describe, expect, it } from 'vitest';
import { parseWidgetPosition, widgetLabel, widgetPositionKey } from './widgets';

describe('widget keys', () => {
  it.each([
    ['campaign-hud', 'widget-campaign-hud', 'TALLOWMARK_WIDGET_POS_V1_widget-campaign-hud'],
    ['', 'widget-', 'TALLOWMARK_WIDGET_POS_V1_widget-'],
  ])('%j', (kind, label, key) => {
    expect(widgetLabel(kind)).toBe(label);
    expect(widgetPositionKey(label)).toBe(key);
  });
});

describe('parseWidgetPosition', () => {
  it.each<[string | null, ReturnType<typeof parseWidgetPosition>]>([
    ['{"x":10,"y":-20}', { x: 10, y: -20 }],
    ['{"x":10}', { x: 10 }],
    ['{"x":"10","y":null}', {}],
    ['[1,2]', null],
    ['12', null],
    ['not json', null],
    [null, null],
  ])('%j', (text, expected) => {
    expect(parseWidgetPosition(text)).toEqual(expected);
  });
});

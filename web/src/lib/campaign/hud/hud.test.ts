import { describe, expect, it, vi } from 'vitest';

const sent = vi.hoisted(() => ({ stored: [] as string[], emitted: [] as unknown[] }));
vi.mock('$lib/host', () => ({
  hostStoreSet: vi.fn(async (_key: string, value: string) => void sent.stored.push(value)),
  emit: vi.fn(async (_event: string, payload: unknown) => void sent.emitted.push(payload)),
}));

import { HudPublisher, hudActText, hudElapsed, parseHudText, type CampaignHudState } from './hud';

const state = (over: Partial<CampaignHudState> = {}): CampaignHudState => ({
  zone: 'Clearfell',
  act: 'ACT 1',
  objective: 'Kill Beira',
  timerStartMs: 0,
  timerStopMs: null,
  timerRunning: true,
  ...over,
});

describe('heads-up widget', () => {
  it.each([
    [3_725_000, null, '1:02:05'],
    [65_000, null, '01:05'],
    [9_999_000, 65_000, '01:05'],
    [-1000, null, '00:00'],
  ])('at %i ms with stop %s the timer reads %s', (now, stop, text) =>
    expect(hudElapsed(state({ timerStopMs: stop }), now)).toBe(text),
  );

  it('shows no time before the timer starts, and a numeric act behind "Atto"', () => {
    expect(hudElapsed(state({ timerStartMs: null }), 5)).toBeNull();
    expect(hudActText(3)).toBe('Atto 3');
    expect(hudActText('ACT 3')).toBe('ACT 3');
  });

  it('sends a changed state once, an identical one never, no state never', () => {
    const publisher = new HudPublisher();
    expect(publisher.publish(state())).toBe(true);
    expect(publisher.publish(state())).toBe(false);
    expect(publisher.publish(state({ objective: 'Take the waypoint' }))).toBe(true);
    expect(publisher.publish(state({ objective: 'Take the waypoint', timerRunning: false }))).toBe(
      true,
    );
    expect(publisher.publish(null)).toBe(false);
    expect(sent.emitted).toHaveLength(3);
    expect(Object.keys(JSON.parse(sent.stored[0]))).toEqual([
      'zone',
      'act',
      'objective',
      'timerStartMs',
      'timerStopMs',
      'timerRunning',
    ]);
  });

  it('an unreadable stored state is no state', () => {
    expect(parseHudText('{')).toBeNull();
    expect(parseHudText('[1]')).toBeNull();
    expect(parseHudText(null)).toBeNull();
  });
});

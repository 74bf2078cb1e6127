// @vitest-environment happy-dom
import { beforeEach, describe, expect, it, vi } from 'vitest';
import { FLAT_OBJECTIVES, OBJECTIVES } from '../route/route';
import { CampaignGuide, GUIDE_EDGE_KEY, GUIDE_POS_KEY } from './guide.svelte';
import { CampaignProgress, GUIDE_STATE_KEY, PROGRESS_KEY } from './progress.svelte';
import { STEPS, matchScene, normalise, stepOfZone } from './steps';

const zoneOf = (guide: CampaignGuide) => guide.activeZoneId;
const step = (zone: string) => stepOfZone(zone)!;

function fresh() {
  const guide = new CampaignGuide();
  guide.load();
  const progress = new CampaignProgress(guide);
  progress.load();
  return { guide, progress };
}

beforeEach(() => localStorage.clear());

describe('guide position', () => {
  it('the first area restarts the guide, except when it is already there', () => {
    const { guide } = fresh();
    guide.jumpTo(step('act1_clearfell'));
    guide.onScene('The Riverbank');
    expect(guide.position).toBe(0);
    expect(matchScene('The Riverbank', 0)).toBeNull();
  });

  it('moves forward along the route by scene and stores the position', () => {
    const { guide } = fresh();
    for (const s of ['Clearfell Encampment', 'Clearfell', 'The Grelwood']) guide.onScene(s);
    expect(zoneOf(guide)).toBe('act1_grelwood');
    expect(JSON.parse(localStorage.getItem(GUIDE_POS_KEY)!)).toEqual({
      zoneId: 'act1_grelwood',
      objectiveId: null,
    });
  });

  it('a town scene moves only to the very next scene step', () => {
    const { guide } = fresh();
    guide.jumpTo(step('act1_grelwood'));
    guide.onScene('Clearfell Encampment');
    expect(zoneOf(guide)).toBe('act1_grelwood');
    guide.jumpTo(step('act1_redvale'));
    guide.onScene('Clearfell Encampment');
    expect(zoneOf(guide)).toBe('act1_town_runic');
  });

  it('a side scene sets its objective and keeps the position until the next main scene', () => {
    const { guide } = fresh();
    guide.jumpTo(step('act1_clearfell'));
    guide.onScene('Mud Burrow');
    expect(guide.sideObjectiveId).toBe('clf_3');
    expect(guide.sideZoneId).toBe('act1_clearfell');
    expect(zoneOf(guide)).toBe('act1_clearfell');
    guide.onScene('The Grelwood');
    expect(guide.sideObjectiveId).toBeNull();
    expect(zoneOf(guide)).toBe('act1_grelwood');
  });

  it('a scene far ahead in another act counts as far ahead once the history is known', () => {
    const { guide } = fresh();
    guide.markEverVisited([]);
    expect(guide.isFarAhead('Vastiri Outskirts')).toBe(true);
    expect(guide.isFarAhead('Clearfell')).toBe(false);
    expect(guide.isFarAhead('The Ardura Caravan')).toBe(false);
  });

  it('a sub-area is read as its parent and a trial is not reached', () => {
    const { guide } = fresh();
    guide.jumpTo(step('act1_grimtangle'));
    guide.onScene('Mausoleum of the Praetor');
    // Sub-areas are matched backwards or from the start only.
    expect(zoneOf(guide)).toBe('act1_grimtangle');
    guide.onScene('Cemetery of the Eternals');
    expect(zoneOf(guide)).toBe('act1_cemetery');
  });

  it('a character past the campaign stands complete at the last step', () => {
    const { guide, progress } = fresh();
    guide.follow('Anna', ['The Ziggurat Refuge'], true, true, []);
    expect(guide.complete).toBe(true);
    expect(guide.position).toBe(STEPS.length - 1);
    expect(progress.peekNext()).toBeNull();
    progress.fillToGuide();
    expect(progress.completed.size).toBe(FLAT_OBJECTIVES.filter((o) => !o.optional).length);
  });

  it('follows a character to its stored position unless its history says another zone', () => {
    const { guide } = fresh();
    guide.follow('Anna', ['The Riverbank', 'Clearfell Encampment', 'Clearfell'], true, false, []);
    expect(zoneOf(guide)).toBe('act1_clearfell');
    guide.follow('Bob', [], true, false, []);
    expect(zoneOf(guide)).toBe('act1_riverbank');
    guide.follow('Anna', [], true, false, []);
    expect(zoneOf(guide)).toBe('act1_clearfell');
  });

  it('a town met again holds the jump: progress counts from where the player came from', () => {
    const { guide, progress } = fresh();
    guide.jumpTo(step('act1_redvale'));
    guide.onScene('Clearfell Encampment');
    expect(zoneOf(guide)).toBe('act1_town_runic');
    expect(guide.heldZoneId).toBe('act1_redvale');
    progress.fillToGuide();
    expect(progress.has('rdv_1')).toBe(false);
    // Back to the zone before the origin: the hold goes on with it.
    guide.onScene('The Grelwood');
    expect(zoneOf(guide)).toBe('act1_grelwood_return');
    expect(guide.heldZoneId).toBe('act1_redvale');
    // Further along the route the hold is left behind.
    guide.onScene('The Grim Tangle');
    expect(zoneOf(guide)).toBe('act1_grimtangle');
    expect(guide.heldZoneId).toBeNull();
    progress.fillToGuide();
    expect(['rdv_3', 'trn_2', 'grr_3'].every((id) => progress.has(id))).toBe(true);
  });

  it('reads the older edge record once', () => {
    localStorage.setItem(GUIDE_EDGE_KEY, JSON.stringify({ activeEdgeIndex: 2 }));
    const { guide } = fresh();
    expect(zoneOf(guide)).toBe('act1_clearfell');
    expect(localStorage.getItem(GUIDE_EDGE_KEY)).toBeNull();
  });

  it('normalises dialogue text', () => {
    expect(normalise('<<b>>Hello</b>,  Exile!  Über-ALLES')).toBe('hello exile über alles');
  });
});

describe('objective progress', () => {
  it('fills only required objectives before the guide', () => {
    const { guide, progress } = fresh();
    guide.jumpTo(step('act1_grelwood'));
    expect(progress.fillToGuide()).toBe(6);
    expect([...progress.completed]).toEqual(['riv_1', 'riv_2', 'enc_1', 'enc_2', 'clf_2', 'clf_5']);
    expect(progress.fillToGuide()).toBe(0);
  });

  it('undoLast takes back what completeNext did, newest first', () => {
    const { progress } = fresh();
    progress.toggle('riv_1');
    expect(progress.completeNext()).toBe('riv_2');
    expect(progress.completeNext()).toBe('enc_1');
    expect(progress.undoLast()).toBe('enc_1');
    expect(progress.undoLast()).toBe('riv_2');
    expect(progress.undoLast()).toBe('riv_1');
    expect(progress.undoLast()).toBeNull();
  });

  it('never offers league objectives, and optional ones only while shown', () => {
    const { guide, progress } = fresh();
    guide.jumpTo(step('act1_clearfell'));
    expect(progress.peekNext()).toBe('clf_2');
    progress.toggle('clf_2');
    expect(progress.peekNext()).toBe('clf_3');
    progress.setShowOptional(false);
    expect(progress.peekNext()).toBe('clf_5');
  });

  it('ticks the objectives of a reward read from the log', () => {
    const { progress } = fresh();
    expect(progress.tickRewardSteps(['sp_a5_thrax', 'res_cold'])).toBe(3);
    expect(['plz_2', 'plz_3', 'plz_4'].every((id) => progress.has(id))).toBe(true);
  });

  it('an act marked complete is undone within 8 seconds, not after', () => {
    vi.useFakeTimers();
    try {
      const { progress } = fresh();
      progress.toggle('riv_1');
      const act1 = FLAT_OBJECTIVES.filter((o) => o.id.startsWith('riv')).map((o) => o.id);
      progress.setAct(1, act1, true);
      vi.advanceTimersByTime(7999);
      progress.undoAct();
      expect([...progress.completed]).toEqual(['riv_1']);
      progress.setAct(1, act1, true);
      vi.advanceTimersByTime(8000);
      progress.undoAct();
      expect(progress.has('riv_2')).toBe(true);
    } finally {
      vi.useRealTimers();
    }
  });

  it('keeps per-character progress and adopts the unnamed one for the first character', () => {
    const { progress } = fresh();
    progress.toggle('riv_1');
    progress.followCharacter('Anna');
    expect(progress.has('riv_1')).toBe(true);
    progress.followCharacter('Bob');
    expect(progress.has('riv_1')).toBe(false);
    progress.followCharacter('Anna');
    expect(progress.has('riv_1')).toBe(true);
  });

  it('reads the completions of the older shared record, so the panel cannot lose them', () => {
    localStorage.setItem(
      GUIDE_STATE_KEY,
      JSON.stringify({ completedObjectives: ['riv_1', 'enc_1'] }),
    );
    const { progress } = fresh();
    expect([...progress.completed]).toEqual(['riv_1', 'enc_1']);
    expect(JSON.parse(localStorage.getItem(PROGRESS_KEY)!)).toEqual(['riv_1', 'enc_1']);
    expect(OBJECTIVES.has('riv_1')).toBe(true);
  });
});

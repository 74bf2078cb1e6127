// The page's hot keys and trigger keys: the saved and edited bindings, capturing a new chord,
// registering the global ones with the shell, the in-window keys and the overlay triggers.
import { hostStoreGet, hostStoreSet, invoke, type Channel } from '$lib/host';
import { m } from '$lib/paraglide/messages.js';
import { setOverlayHidden, toggleOverlayHidden } from '$lib/overlay/status.svelte';
import type { MainPageState } from '$lib/main/page.svelte';
import {
  assignHotkey,
  defaultHotkeys,
  HOTKEY_ACTIONS,
  HOTKEYS_TAKEN_SEEN_KEY,
  hotkeyAction,
  loadHotkeys,
  loadTriggers,
  saveHotkeys,
  saveTriggers,
  type HotkeyId,
  type HotkeyMap,
  type TriggerMode,
  type TriggerSettings,
} from './actions';
import {
  chordFromEvent,
  displayChord,
  eventMatchesChord,
  isUsableHotkey,
  normalizeChord,
  toAccelerator,
  toTriggerChord,
} from './chords';
import { gameOrAppInFront, runHotkeyEffect } from './effects';
import {
  isShortcutRegistered,
  registerShortcut,
  RegistrationQueue,
  unregisterShortcut,
  type ShortcutMessage,
} from './shortcuts';

/** How long a captured chord waits for its key to come up before it is applied. */
export const CAPTURE_RELEASE_WAIT_MS = 2000;

function errorText(error: unknown): string {
  if (typeof error === 'string') return error;
  if (error instanceof Error) return error.message;
  return String(error);
}

function isTextTarget(target: EventTarget | null): boolean {
  if (!(target instanceof HTMLElement)) return false;
  if (target.isContentEditable) return true;
  return ['INPUT', 'TEXTAREA', 'SELECT'].includes(target.tagName);
}

interface Registration {
  accelerator: string;
  channel: Channel<ShortcutMessage>;
}

export interface HeldModifiers {
  ctrl: boolean;
  shift: boolean;
  alt: boolean;
  meta: boolean;
}

const NO_MODIFIERS: HeldModifiers = { ctrl: false, shift: false, alt: false, meta: false };

export class HotkeyController {
  saved = $state.raw<HotkeyMap>(defaultHotkeys());
  edited = $state.raw<HotkeyMap>(defaultHotkeys());
  capturing = $state<HotkeyId | null>(null);
  held = $state.raw<HeldModifiers>(NO_MODIFIERS);
  message = $state('');
  taken = $state.raw<HotkeyId[]>([]);
  /** The taken text the user last acknowledged; null until it has been read. */
  seen = $state<string | null>(null);
  triggers = $state.raw<TriggerSettings>({ mode: 'hideOnly', keys: [] });
  triggerInput = $state('');
  triggerMessage = $state('');

  readonly #page: MainPageState;
  readonly #queue = new RegistrationQueue();
  readonly #registered = new Map<HotkeyId, Registration>();
  #releaseWaiter: ((code: string | null) => void) | undefined;
  #disposed = false;
  #detach: (() => void) | undefined;

  constructor(page: MainPageState) {
    this.#page = page;
  }

  get takenText(): string {
    return this.taken.map((id) => displayChord(this.saved[id])).join(', ');
  }

  get noticeShown(): boolean {
    return (
      this.takenText !== '' &&
      this.seen !== null &&
      this.takenText !== this.seen &&
      !this.#page.onboardingShowing
    );
  }

  /** What a row's button shows. */
  rowText(id: HotkeyId): string {
    if (this.capturing !== id) return displayChord(this.edited[id]);
    const held = this.held;
    const names = [
      held.ctrl && 'Ctrl',
      held.shift && 'Shift',
      held.alt && 'Alt',
      held.meta && 'Meta',
    ].filter(Boolean);
    return names.length ? `${names.join('+')}+…` : m.hotkey_press_keys();
  }

  // --- start-up and end ---

  load(): void {
    this.saved = loadHotkeys();
    this.edited = { ...this.saved };
    this.triggers = loadTriggers();
    this.pushTriggerChords();
    this.#listen();
  }

  start(): void {
    void this.registerHotkeys(this.saved);
    void hostStoreGet(HOTKEYS_TAKEN_SEEN_KEY).then((text) => {
      if (!this.#disposed) this.seen = text ?? '';
    });
  }

  dispose(): Promise<void> {
    this.#disposed = true;
    this.#detach?.();
    this.#detach = undefined;
    return this.#queue.run(() => this.#unregisterAll());
  }

  #listen(): void {
    if (typeof window === 'undefined' || this.#detach) return;
    const down = (event: KeyboardEvent) => this.#onCaptureKeyDown(event);
    const up = (event: KeyboardEvent) => this.#onCaptureKeyUp(event);
    const inWindow = (event: KeyboardEvent) => this.#onWindowKeyDown(event);
    const blur = () => this.#releaseWaiter?.(null);
    window.addEventListener('keydown', down, true);
    window.addEventListener('keyup', up, true);
    window.addEventListener('keydown', inWindow);
    window.addEventListener('blur', blur);
    this.#detach = () => {
      window.removeEventListener('keydown', down, true);
      window.removeEventListener('keyup', up, true);
      window.removeEventListener('keydown', inWindow);
      window.removeEventListener('blur', blur);
    };
  }

  // --- registration ---

  async #unregisterAll(): Promise<void> {
    for (const [id, registration] of [...this.#registered]) {
      await unregisterShortcut(registration.accelerator).catch(() => {});
      registration.channel.close();
      this.#registered.delete(id);
    }
  }

  async #forget(id: HotkeyId): Promise<void> {
    const registration = this.#registered.get(id);
    if (!registration) return;
    this.#registered.delete(id);
    await unregisterShortcut(registration.accelerator).catch(() => {});
    registration.channel.close();
  }

  #fire(id: HotkeyId): void {
    if (this.#disposed) return;
    if (!hotkeyAction(id).frontGuard) return runHotkeyEffect(id, this.#page);
    void gameOrAppInFront(this.#page).then((front) => {
      if (front && !this.#disposed) runHotkeyEffect(id, this.#page);
    });
  }

  async #register(id: HotkeyId, accelerator: string): Promise<void> {
    if (await isShortcutRegistered(accelerator).catch(() => false))
      await unregisterShortcut(accelerator).catch(() => {});
    let channel: Channel<ShortcutMessage>;
    try {
      channel = await registerShortcut(accelerator, () => this.#fire(id));
    } catch {
      await unregisterShortcut(accelerator).catch(() => {});
      channel = await registerShortcut(accelerator, () => this.#fire(id));
    }
    this.#registered.set(id, { accelerator, channel });
  }

  /** Queues a pass that registers `map`; answers the ids whose registration failed. */
  registerHotkeys(map: HotkeyMap): Promise<HotkeyId[]> {
    return this.#queue.run(() => this.#registerPass(map));
  }

  async #registerPass(map: HotkeyMap): Promise<HotkeyId[]> {
    if (this.capturing !== null || this.#disposed) return [];
    const globals = HOTKEY_ACTIONS.filter((a) => a.scope === 'global');
    const wanted = new Map(globals.map((a) => [a.id, toAccelerator(map[a.id])]));
    for (const [id, registration] of [...this.#registered]) {
      if (wanted.get(id) !== registration.accelerator) await this.#forget(id);
    }
    const failed: HotkeyId[] = [];
    const taken: HotkeyId[] = [];
    let allTaken = true;
    for (const action of globals) {
      const accelerator = wanted.get(action.id) ?? null;
      const current = this.#registered.get(action.id);
      if (current && current.accelerator !== accelerator) await this.#forget(action.id);
      if (accelerator === null) {
        if (action.id !== 'toggleClickThrough') continue;
        failed.push(action.id);
        allTaken = false;
        this.message = `${m.error_invalid_clickthrough_combo()} ${map[action.id]}`;
        continue;
      }
      if (this.#registered.get(action.id)?.accelerator === accelerator) continue;
      try {
        await this.#register(action.id, accelerator);
      } catch (error) {
        const text = errorText(error);
        failed.push(action.id);
        if (text.toLowerCase().includes('already registered')) taken.push(action.id);
        else allTaken = false;
        this.message =
          action.id === 'toggleClickThrough'
            ? `${m.error_failed_register_clickthrough_hotkey()} ${text}`
            : `${m.error_failed_register_hotkey()} ${action.label()}: ${text}`;
      }
    }
    if (!this.#disposed) this.taken = taken;
    if (failed.length > 0 && allTaken)
      this.message = m.hotkey_taken_notice({
        shortcuts: taken.map((id) => displayChord(map[id])).join(', '),
      });
    return failed;
  }

  /** Checks and saves the edited bindings; null when one is refused (the message says why). */
  applyHotkeyDraft(): Promise<HotkeyId[] | null> {
    const next = { ...this.saved };
    const byChord = new Map<string, HotkeyId>();
    for (const action of HOTKEY_ACTIONS) {
      const chord = normalizeChord(this.edited[action.id]);
      if (chord === null || !isUsableHotkey(chord)) {
        this.message = `${m.error_invalid_hotkey_for()} ${action.label()}`;
        return Promise.resolve(null);
      }
      const first = byChord.get(chord);
      if (first !== undefined) {
        this.message = `${m.error_duplicate_hotkey()} ${chord} (${hotkeyAction(first).label()} / ${action.label()})`;
        return Promise.resolve(null);
      }
      byChord.set(chord, action.id);
      next[action.id] = chord;
    }
    this.message = '';
    this.saved = next;
    this.edited = { ...next };
    saveHotkeys(next);
    return this.registerHotkeys(next);
  }

  async resetHotkeys(): Promise<void> {
    this.message = '';
    this.saved = defaultHotkeys();
    this.edited = defaultHotkeys();
    saveHotkeys(this.saved);
    await this.registerHotkeys(this.saved);
  }

  // --- capture ---

  startHotkeyCapture(id: HotkeyId): void {
    this.message = '';
    this.capturing = id;
    this.held = NO_MODIFIERS;
    // Free the combinations, so the keys reach this window and not their current owner.
    void this.#queue.run(() => this.#unregisterAll());
  }

  cancelHotkeyCapture(): void {
    if (this.capturing === null) return;
    this.capturing = null;
    this.message = '';
    void this.registerHotkeys(this.saved);
  }

  #onCaptureKeyDown(event: KeyboardEvent): void {
    const id = this.capturing;
    if (id === null) return;
    event.preventDefault();
    event.stopPropagation();
    if (event.key === 'Escape') return this.cancelHotkeyCapture();
    this.held = {
      ctrl: event.ctrlKey,
      shift: event.shiftKey,
      alt: event.altKey,
      meta: event.metaKey,
    };
    const chord = chordFromEvent(event);
    if (chord === null) return;
    if (!isUsableHotkey(chord)) {
      this.message = m.error_hotkey_not_usable();
      return;
    }
    this.capturing = null;
    void this.finishHotkeyCapture(id, chord, event.code);
  }

  #onCaptureKeyUp(event: KeyboardEvent): void {
    this.#releaseWaiter?.(event.code);
    if (this.capturing === null) return;
    this.held = {
      ctrl: event.ctrlKey,
      shift: event.shiftKey,
      alt: event.altKey,
      meta: event.metaKey,
    };
  }

  #waitForRelease(code: string): Promise<void> {
    return new Promise((resolve) => {
      const done = () => {
        clearTimeout(timer);
        if (this.#releaseWaiter === waiter) this.#releaseWaiter = undefined;
        resolve();
      };
      const waiter = (released: string | null) => {
        if (released === null || released === code) done();
      };
      const timer = setTimeout(done, CAPTURE_RELEASE_WAIT_MS);
      this.#releaseWaiter = waiter;
    });
  }

  async finishHotkeyCapture(id: HotkeyId, chord: string, code: string): Promise<void> {
    const earlier = this.saved;
    this.edited = assignHotkey(earlier, id, chord);
    const changed = HOTKEY_ACTIONS.map((a) => a.id).filter((a) => this.edited[a] !== earlier[a]);
    // Registering while the key is still down would let the shell see the press it came from.
    await this.#waitForRelease(code);
    if (this.#disposed) return;
    const failed = await this.applyHotkeyDraft();
    if (failed !== null && !changed.some((a) => failed.includes(a))) return;
    const message =
      failed !== null && changed.some((a) => this.taken.includes(a))
        ? m.hotkey_taken_notice({ shortcuts: this.takenText })
        : this.message;
    this.saved = earlier;
    this.edited = { ...earlier };
    saveHotkeys(earlier);
    await this.registerHotkeys(earlier);
    this.message = message;
  }

  // --- in-window keys ---

  #onWindowKeyDown(event: KeyboardEvent): void {
    if (this.capturing !== null || event.defaultPrevented || isTextTarget(event.target)) return;
    if (eventMatchesChord(event, this.saved.refreshStatus)) {
      event.preventDefault();
      runHotkeyEffect('refreshStatus', this.#page);
    } else if (eventMatchesChord(event, this.saved.toggleSettings)) {
      event.preventDefault();
      runHotkeyEffect('toggleSettings', this.#page);
    }
  }

  // --- the taken notice ---

  acknowledgeTaken(): void {
    this.seen = this.takenText;
    void hostStoreSet(HOTKEYS_TAKEN_SEEN_KEY, this.seen);
  }

  changeTaken(): void {
    this.acknowledgeTaken();
    this.#page.openSettings('hotkeys');
  }

  // --- triggers ---

  pushTriggerChords(): void {
    const chords = this.triggers.keys
      .map((key) => toTriggerChord(key))
      .filter((chord) => chord !== null);
    invoke('set_overlay_triggers', { chords }).catch(() => {});
  }

  #saveTriggers(next: TriggerSettings): void {
    this.triggers = next;
    saveTriggers(next);
  }

  addTriggerKey(): void {
    const chord = normalizeChord(this.triggerInput);
    if (chord === null || toTriggerChord(chord) === null) {
      this.triggerMessage = m.error_invalid_trigger();
      return;
    }
    if (this.triggers.keys.includes(chord)) {
      this.triggerMessage = `${m.error_duplicate_trigger()} ${chord}`;
      return;
    }
    this.triggerMessage = '';
    this.triggerInput = '';
    this.#saveTriggers({ ...this.triggers, keys: [...this.triggers.keys, chord] });
    this.pushTriggerChords();
  }

  removeTriggerKey(chord: string): void {
    this.triggerMessage = '';
    this.#saveTriggers({ ...this.triggers, keys: this.triggers.keys.filter((k) => k !== chord) });
    this.pushTriggerChords();
  }

  setTriggerMode(mode: TriggerMode): void {
    this.#saveTriggers({ ...this.triggers, mode });
  }

  onOverlayTrigger(): void {
    const run = this.triggers.mode === 'toggle' ? toggleOverlayHidden() : setOverlayHidden(true);
    run.catch(() => {});
  }
}

const controllers = new WeakMap<MainPageState, HotkeyController>();

/** The page's hot keys, made on first use. */
export function hotkeysOf(page: MainPageState): HotkeyController {
  let controller = controllers.get(page);
  if (!controller) {
    controller = new HotkeyController(page);
    controllers.set(page, controller);
  }
  return controller;
}

// The first-start guide: its start check, its two steps, and finishing it.
import { getCurrentWindow, hostStoreGet, hostStoreSet, invoke, SubscriptionGuard } from '$lib/host';
import { WINDOW_BOUNDS_KEY } from '$lib/main/keys';
import type { MainPageState } from '$lib/main/page.svelte';
import { hotkeysOf } from '$lib/hotkeys/controller.svelte';
import { onboardingPlacement, parseMonitor } from './placement';

export const ONBOARDING_COMPLETE_KEY = 'TALLOWMARK_ONBOARDING_COMPLETE_V1';

export type OnboardingStep = 'logFile' | 'hotkeys';

export class Onboarding {
  step = $state<OnboardingStep>('logFile');

  readonly #page: MainPageState;
  readonly #guard = new SubscriptionGuard();
  /** Bounds kept from an earlier run, as read when the page started. */
  #boundsAtStart: string | null = null;
  #userActed = false;
  #userPlaced = false;

  constructor(page: MainPageState) {
    this.#page = page;
  }

  /** Reads the completion mark without holding up the rest of the start-up. */
  startCheck(): void {
    void (async () => {
      const [mark, bounds] = await Promise.all([
        hostStoreGet(ONBOARDING_COMPLETE_KEY),
        hostStoreGet(WINDOW_BOUNDS_KEY),
      ]);
      if (this.#page.disposed) return;
      this.#boundsAtStart = bounds;
      if (!mark) {
        this.step = 'logFile';
        this.#page.onboardingShowing = true;
        this.#followPlacement();
      }
    })();
  }

  // The window reports moves and resizes of its own when it first maps; those that come after
  // the user has touched the page are the user's placement, and so are those the host knows
  // the player started (a window-manager move, a drag on the resize edges).
  #followPlacement(): void {
    if (typeof window === 'undefined') return;
    const acted = () => (this.#userActed = true);
    window.addEventListener('pointerdown', acted, true);
    window.addEventListener('keydown', acted, true);
    this.#guard.add(() => {
      window.removeEventListener('pointerdown', acted, true);
      window.removeEventListener('keydown', acted, true);
    });
    const placed = (event: { payload: unknown }) => {
      const byPlayer = (event.payload as { byPlayer?: unknown } | null)?.byPlayer === true;
      if (this.#userActed || byPlayer) this.#userPlaced = true;
    };
    const win = getCurrentWindow();
    this.#guard.add(win.onMoved(placed));
    this.#guard.add(win.onResized(placed));
  }

  dispose(): void {
    this.#guard.dispose();
  }

  async finishOnboarding(): Promise<void> {
    const result = await hotkeysOf(this.#page).applyHotkeyDraft();
    if (result === null || this.#page.disposed) return;
    this.#page.onboardingShowing = false;
    await hostStoreSet(ONBOARDING_COMPLETE_KEY, '1');
    await this.placeWindowAfterOnboarding();
    this.#guard.dispose();
  }

  async placeWindowAfterOnboarding(): Promise<void> {
    try {
      const bounds = await hostStoreGet(WINDOW_BOUNDS_KEY);
      if (bounds && (this.#boundsAtStart !== null || this.#userPlaced)) return;
      const monitor = parseMonitor(await invoke<unknown>('plugin:window|current_monitor'));
      if (!monitor) return;
      const size = await getCurrentWindow().outerSize();
      const { x, y } = onboardingPlacement(monitor, size.height);
      await invoke('plugin:window|set_position', { value: { x, y } });
    } catch {
      // The window stays where it is.
    }
  }
}

const onboardings = new WeakMap<MainPageState, Onboarding>();

export function onboardingOf(page: MainPageState): Onboarding {
  let onboarding = onboardings.get(page);
  if (!onboarding) {
    onboarding = new Onboarding(page);
    onboardings.set(page, onboarding);
  }
  return onboarding;
}

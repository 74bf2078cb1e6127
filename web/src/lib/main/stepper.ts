// A busy indicator that moves in a few steps a second instead of on every frame: each frame of
// an endless animation makes the web engine repaint, which under software rendering costs whole
// cores. It stands still while the page is hidden (window minimised or covered, as far as the
// engine tells) and when the system asks for reduced motion.

export const STEPS_PER_TURN = 8;
export const STEPS_PER_SECOND = 4;

export interface StepperEnv {
  document: Pick<Document, 'visibilityState' | 'addEventListener' | 'removeEventListener'>;
  matchMedia: (
    query: string,
  ) => Pick<MediaQueryList, 'matches' | 'addEventListener' | 'removeEventListener'>;
  setInterval: (fn: () => void, ms: number) => unknown;
  clearInterval: (id: unknown) => void;
}

const browserEnv = (): StepperEnv => ({
  document,
  matchMedia: (q) => window.matchMedia(q),
  setInterval: (fn, ms) => window.setInterval(fn, ms),
  clearInterval: (id) => window.clearInterval(id as number),
});

/**
 * Calls `onStep` with the step (0 to STEPS_PER_TURN - 1) STEPS_PER_SECOND times a second while
 * the page is visible and motion is welcome. Returns the function that stops it for good.
 */
export function startStepper(onStep: (step: number) => void, env: StepperEnv = browserEnv()) {
  const reduced = env.matchMedia('(prefers-reduced-motion: reduce)');
  let step = 0;
  let timer: unknown = null;

  const update = () => {
    const run = env.document.visibilityState === 'visible' && !reduced.matches;
    if (run && timer === null) {
      timer = env.setInterval(() => {
        step = (step + 1) % STEPS_PER_TURN;
        onStep(step);
      }, 1000 / STEPS_PER_SECOND);
    } else if (!run && timer !== null) {
      env.clearInterval(timer);
      timer = null;
    }
  };

  update();
  env.document.addEventListener('visibilitychange', update);
  reduced.addEventListener('change', update);
  return () => {
    env.document.removeEventListener('visibilitychange', update);
    reduced.removeEventListener('change', update);
    if (timer !== null) env.clearInterval(timer);
    timer = null;
  };
}

// Whether a busy indicator may move: only while the page is visible (the window neither
// minimised nor covered, as far as the engine tells) and the system does not ask for reduced
// motion. An indicator that stands still otherwise costs nothing while nobody sees it.

export interface MotionEnv {
  document: Pick<Document, 'visibilityState' | 'addEventListener' | 'removeEventListener'>;
  matchMedia: (
    query: string,
  ) => Pick<MediaQueryList, 'matches' | 'addEventListener' | 'removeEventListener'>;
}

const browserEnv = (): MotionEnv => ({
  document,
  matchMedia: (q) => window.matchMedia(q),
});

/**
 * Calls `onChange` at once with whether motion is welcome now, and again each time that
 * changes. Returns the function that stops watching.
 */
export function watchMotion(onChange: (moving: boolean) => void, env: MotionEnv = browserEnv()) {
  const reduced = env.matchMedia('(prefers-reduced-motion: reduce)');
  let moving: boolean | null = null;

  const update = () => {
    const now = env.document.visibilityState === 'visible' && !reduced.matches;
    if (now === moving) return;
    moving = now;
    onChange(now);
  };

  update();
  env.document.addEventListener('visibilitychange', update);
  reduced.addEventListener('change', update);
  return () => {
    env.document.removeEventListener('visibilitychange', update);
    reduced.removeEventListener('change', update);
  };
}

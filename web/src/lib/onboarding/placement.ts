// Where the main window goes when the onboarding ends: at the left edge of its screen, a little
// in, centred vertically and never above the top of the work area.

export interface Area {
  position: { x: number; y: number };
  size: { width: number; height: number };
}

export interface MonitorInfo extends Area {
  workArea?: Area | null;
  scaleFactor?: number;
}

/** The window's new position in physical pixels; its size stays. */
export function onboardingPlacement(
  monitor: MonitorInfo,
  windowHeight: number,
): { x: number; y: number } {
  const area = monitor.workArea ?? monitor;
  const scale = Number.isFinite(monitor.scaleFactor) ? (monitor.scaleFactor as number) : 1;
  return {
    x: area.position.x + Math.round(16 * scale),
    y: area.position.y + Math.max(0, Math.round((area.size.height - windowHeight) / 2)),
  };
}

/** A monitor record as the shell answers it, or null when it is none. */
export function parseMonitor(value: unknown): MonitorInfo | null {
  const area = (v: unknown): Area | null => {
    if (v === null || typeof v !== 'object') return null;
    const { position, size } = v as {
      position?: Record<string, unknown>;
      size?: Record<string, unknown>;
    };
    const nums = [position?.x, position?.y, size?.width, size?.height];
    if (!nums.every((n) => typeof n === 'number' && Number.isFinite(n))) return null;
    return {
      position: { x: position!.x as number, y: position!.y as number },
      size: { width: size!.width as number, height: size!.height as number },
    };
  };
  const whole = area(value);
  if (!whole) return null;
  const record = value as { workArea?: unknown; scaleFactor?: unknown };
  return {
    ...whole,
    workArea: area(record.workArea),
    scaleFactor:
      typeof record.scaleFactor === 'number' && record.scaleFactor > 0 ? record.scaleFactor : 1,
  };
}

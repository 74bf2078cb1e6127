// The settings panel's Auto Detect, as the log banner starts it. The settings view that owns the
// log-file section may replace `autoDetectLogFile` with its own through `setAutoDetect`.
import { invoke } from '$lib/host';
import type { MainPageState } from '$lib/main/page.svelte';
import { m } from '$lib/paraglide/messages.js';
import { logFollow } from './follow.svelte';

export async function defaultAutoDetect(): Promise<void> {
  if (logFollow.detectionBusy) return;
  logFollow.detectionBusy = true;
  logFollow.detectionError = '';
  try {
    const found = await invoke<unknown>('detect_log_file', { game: logFollow.game });
    if (typeof found === 'string' && found) await logFollow.adoptLogFile(found);
    else logFollow.detectionError = m.error_log_not_found();
  } catch {
    logFollow.detectionError = m.error_log_not_found();
  } finally {
    logFollow.detectionBusy = false;
  }
}

let autoDetectLogFile: () => Promise<void> = defaultAutoDetect;

export function setAutoDetect(run: () => Promise<void>): void {
  autoDetectLogFile = run;
}

export function autoDetectFromBanner(page: MainPageState): void {
  page.openSettings('logFile');
  void autoDetectLogFile();
}

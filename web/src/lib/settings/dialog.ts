// File and folder dialogs. The main window stays on top of everything, so a dialog would open
// behind it: every dialog runs with that flag lifted and puts it back, with the focus, after.
import { invoke } from '$lib/host';

export async function withTopmostSuspended<T>(dialog: () => Promise<T>): Promise<T> {
  await invoke('plugin:window|set_always_on_top', { value: false }).catch(() => {});
  try {
    return await dialog();
  } finally {
    await invoke('plugin:window|set_always_on_top', { value: true }).catch(() => {});
    await invoke('plugin:window|set_focus').catch(() => {});
  }
}

export interface DialogFilter {
  name: string;
  extensions: string[];
}

/**
 * One file or folder picked by the user, or null when the dialog was cancelled (or answered
 * anything but a single path). A failing dialog rejects.
 */
export async function pickOne(options: {
  directory: boolean;
  filters?: DialogFilter[];
}): Promise<string | null> {
  const answer = await withTopmostSuspended(() =>
    invoke<unknown>('plugin:dialog|open', {
      multiple: false,
      directory: options.directory,
      ...(options.filters ? { filters: options.filters } : {}),
    }),
  );
  return typeof answer === 'string' && answer !== '' ? answer : null;
}

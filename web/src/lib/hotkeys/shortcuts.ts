// The shell's global-shortcut service, and the queue that keeps every pass over it in order.
import { Channel, invoke } from '$lib/host';

export interface ShortcutMessage {
  shortcut?: unknown;
  state?: unknown;
}

/** Registers one accelerator; `onPressed` runs on every press (releases are ignored). */
export async function registerShortcut(
  accelerator: string,
  onPressed: () => void,
): Promise<Channel<ShortcutMessage>> {
  const handler = new Channel<ShortcutMessage>((message) => {
    if (message?.state === 'Pressed') onPressed();
  });
  try {
    await invoke('plugin:global-shortcut|register', { shortcuts: [accelerator], handler });
  } catch (error) {
    handler.close();
    throw error;
  }
  return handler;
}

export async function unregisterShortcut(accelerator: string): Promise<void> {
  await invoke('plugin:global-shortcut|unregister', { shortcuts: [accelerator] });
}

export async function isShortcutRegistered(accelerator: string): Promise<boolean> {
  return (
    (await invoke<unknown>('plugin:global-shortcut|is_registered', { shortcut: accelerator })) ===
    true
  );
}

/**
 * One job at a time, in the order they were queued: a failing job does not stop the ones after
 * it, and each caller gets its own job's outcome.
 */
export class RegistrationQueue {
  #tail: Promise<unknown> = Promise.resolve();

  run<T>(job: () => Promise<T>): Promise<T> {
    const result = this.#tail.then(job);
    this.#tail = result.catch(() => {});
    return result;
  }
}

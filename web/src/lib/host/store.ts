// The host store: the settings file the host keeps, shared by every window.
import { invoke } from './bridge';

/** The stored text, or null when the key is absent or the read fails. */
export async function hostStoreGet(key: string): Promise<string | null> {
  try {
    const value = await invoke<unknown>('store_get', { key });
    return typeof value === 'string' ? value : null;
  } catch {
    return null;
  }
}

/** Writes a value; a failure is dropped, as callers carry on either way. */
export async function hostStoreSet(key: string, value: string): Promise<void> {
  try {
    await invoke('store_set', { key, value });
  } catch {
    // Best effort by contract.
  }
}

export async function hostStoreRemove(key: string): Promise<void> {
  try {
    await invoke('store_remove', { key });
  } catch {
    // Best effort by contract.
  }
}

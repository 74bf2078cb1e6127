// The host's client-log commands that the log-file controls use.
import { invoke } from '$lib/host';

/** Asks `read_log_tail` for nothing but the size: the offset that means "the end". */
export const LOG_END_OFFSET = 9007199254740991;

/** The client log the host finds for the game, or null. */
export async function detectLogFile(game: string): Promise<string | null> {
  const path = await invoke<unknown>('detect_log_file', { game });
  return typeof path === 'string' && path !== '' ? path : null;
}

/** The log's present size in bytes; rejects when the file can't be read. */
export async function logFileSize(path: string): Promise<number> {
  const tail = await invoke<{ file_size?: unknown }>('read_log_tail', {
    path,
    fromByte: LOG_END_OFFSET,
  });
  const size = tail?.file_size;
  if (typeof size !== 'number' || !Number.isFinite(size) || size < 0) throw 'invalid log tail';
  return size;
}

// Export codes (URL-safe Base64 of a zlib stream of the planner's XML) and paste links.
import { BUILD_PASTE_HOST } from '$lib/i18n/hosts';
import { BuildImportError } from '../model';

/** Past this much XML a code is no build: it would only be a decompression bomb. */
export const MAX_INFLATED_BYTES = 64 * 1024 * 1024;

const escape = (text: string) => text.replace(/[.*+?^${}()|[\]\\]/g, '\\$&');

// The id ends at the end of the link or at "/", "?" or "#"; the planner's own download form
// puts "pob/" before it.
const pastePattern = (host: string) =>
  new RegExp(
    `^(?:https?://)?${escape(host)}/(?:pob/(?=[A-Za-z0-9_-]+(?:$|[/?#])))?` +
      '((?:u/[A-Za-z0-9_-]+/)?[A-Za-z0-9_-]+)(?=$|[/?#])',
    'i',
  );

/** The id of a paste link (with its user segment), or null when the text is no paste link. */
export function pasteLinkId(text: string, host = BUILD_PASTE_HOST): string | null {
  return pastePattern(host).exec(text)?.[1] ?? null;
}

/** Text that looks like some web address. */
export function looksLikeLink(text: string): boolean {
  return /^(?:https?:\/\/|www\.|[a-z0-9-]+(?:\.[a-z0-9-]+)+\/)/i.test(text);
}

function base64Bytes(text: string): Uint8Array {
  const cleaned = text.replace(/\s+/g, '').replace(/-/g, '+').replace(/_/g, '/');
  const padded = cleaned + '='.repeat((4 - (cleaned.length % 4)) % 4);
  let binary: string;
  try {
    binary = atob(padded);
  } catch {
    const reason = /^[A-Za-z0-9+/=]*$/.test(cleaned) ? 'incomplete' : 'not-build';
    throw new BuildImportError(reason, 'the code does not decode');
  }
  const bytes = new Uint8Array(binary.length);
  for (let i = 0; i < binary.length; i++) bytes[i] = binary.charCodeAt(i);
  return bytes;
}

async function inflate(bytes: Uint8Array, limit: number): Promise<Uint8Array> {
  const stream = new Blob([bytes as BlobPart])
    .stream()
    .pipeThrough(new DecompressionStream('deflate'));
  const reader = stream.getReader();
  const chunks: Uint8Array[] = [];
  let total = 0;
  try {
    for (;;) {
      const { done, value } = await reader.read();
      if (done) break;
      total += value.byteLength;
      if (total > limit) {
        void reader.cancel().catch(() => {});
        throw new BuildImportError('not-build', 'the code inflates past its limit');
      }
      chunks.push(value);
    }
  } catch (error) {
    if (error instanceof BuildImportError) throw error;
    throw new BuildImportError('incomplete', 'the code does not inflate');
  }
  const out = new Uint8Array(total);
  let at = 0;
  for (const chunk of chunks) {
    out.set(chunk, at);
    at += chunk.byteLength;
  }
  return out;
}

/** The planner's XML inside an export code. */
export async function decodeExportCode(code: string, limit = MAX_INFLATED_BYTES): Promise<string> {
  const bytes = base64Bytes(code);
  return new TextDecoder('utf-8').decode(await inflate(bytes, limit));
}

/** Makes an export code of an XML text, as the planner does (for tests and benchmarks). */
export async function encodeExportCode(xml: string): Promise<string> {
  const stream = new Blob([new TextEncoder().encode(xml)])
    .stream()
    .pipeThrough(new CompressionStream('deflate'));
  const bytes = new Uint8Array(await new Response(stream).arrayBuffer());
  let binary = '';
  for (let i = 0; i < bytes.length; i += 0x8000)
    binary += String.fromCharCode(...bytes.subarray(i, i + 0x8000));
  return btoa(binary).replace(/\+/g, '-').replace(/\//g, '_');
}

// Any text a player brings becomes an `ImportedBuild`: an export code, a paste link, the
// planner's XML, a game build file or a build shared by another installation.
import { invoke } from '$lib/host';
import { BuildImportError, isRecord, type ImportedBuild } from '../model';
import { decodeExportCode, looksLikeLink, pasteLinkId } from './code';
import { parseGameBuildFile } from './ggg';
import { parsePobXml } from './pob';
import { isSharedBuild, readSharedBuild } from './shared';

export { BuildImportError } from '../model';

type Fetch = (buildId: string) => Promise<string>;

const fetchPaste: Fetch = async (buildId) => {
  const body = await invoke<unknown>('fetch_pobb_code', { buildId });
  if (typeof body !== 'string') throw new Error('the paste service answered no text');
  return body;
};

export async function parseBuildText(
  input: string,
  fetch: Fetch = fetchPaste,
): Promise<ImportedBuild> {
  const text = input.trim();
  if (!text) throw new BuildImportError('not-build', 'nothing to import');
  if (text.startsWith('{')) {
    let value: unknown;
    try {
      value = JSON.parse(text);
    } catch {
      throw new BuildImportError('incomplete', 'the JSON does not parse');
    }
    if (!isRecord(value)) throw new BuildImportError('not-build', 'not a build object');
    return isSharedBuild(value) ? readSharedBuild(value) : parseGameBuildFile(value);
  }
  if (text.startsWith('<')) return parsePobXml(text);
  const id = pasteLinkId(text);
  if (id === null && looksLikeLink(text)) throw new BuildImportError('link', 'not a paste link');
  let code = text;
  if (id !== null) {
    try {
      code = await fetch(id);
    } catch (error) {
      throw new BuildImportError('pobb', `the paste service failed: ${String(error)}`);
    }
  }
  return parsePobXml(await decodeExportCode(code));
}

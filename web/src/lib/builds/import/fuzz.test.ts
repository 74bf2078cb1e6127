// @vitest-environment happy-dom
// Mangled inputs of every kind the import reads, from a fixed seed: each ends as a build or as
// a refusal with a reason, never as another failure.
import { describe, expect, it, vi } from 'vitest';
import { GAME_BUILD, POB_XML } from '../fixtures/builds';
import { BuildImportError } from '../model';
import { readTreeData, TreeFormatError } from '../tree/data';
import sample from '../../../../static/data/poe2-passive.json';
import { isValidDocument } from '../guides/document';
import { EMBEDDED } from '../guides/store.svelte';
import { encodeExportCode } from './code';
import { parseBuildText } from './index';
import { sharedBuildText } from './shared';

function random(seed: number) {
  let s = seed;
  return () => {
    s = (s * 1103515245 + 12345) & 0x7fffffff;
    return s / 0x7fffffff;
  };
}

function mangle(text: string, rand: () => number): string {
  const chars = [...text];
  const edits = 1 + Math.floor(rand() * 6);
  for (let i = 0; i < edits; i++) {
    const at = Math.floor(rand() * chars.length);
    const kind = rand();
    if (kind < 0.3) chars.splice(at, 1 + Math.floor(rand() * 20));
    else if (kind < 0.6) chars.splice(at, 0, String.fromCharCode(Math.floor(rand() * 0x250)));
    else if (kind < 0.8) chars.splice(at, 0, ...chars.slice(at, at + Math.floor(rand() * 40)));
    else chars[at] = '<>{}[]",:=&/\\'[Math.floor(rand() * 13)];
  }
  return chars.join('');
}

vi.mock('$lib/host', () => ({ invoke: () => Promise.reject('no host') }));

describe('mangled inputs', () => {
  it('end as a build or a refusal with a reason', async () => {
    const rand = random(2027);
    const build = await parseBuildText(POB_XML);
    const seeds = [
      POB_XML,
      JSON.stringify(GAME_BUILD),
      sharedBuildText(build),
      await encodeExportCode(POB_XML),
      'https://pastebuild.net/u/a/b',
    ];
    for (let i = 0; i < 1500; i++) {
      const text = mangle(seeds[i % seeds.length], rand);
      try {
        await parseBuildText(text);
      } catch (error) {
        if (!(error instanceof BuildImportError))
          throw new Error(`${String(error)} for ${JSON.stringify(text.slice(0, 200))}`);
      }
    }
  });

  it('leave the tree reader and the guide checks with an answer', () => {
    const rand = random(11);
    const tree = JSON.stringify(sample);
    const guides = JSON.stringify(EMBEDDED);
    let read = 0;
    for (let i = 0; i < 400; i++) {
      let value: unknown;
      try {
        value = JSON.parse(mangle(i % 2 ? tree : guides, rand));
      } catch {
        continue;
      }
      try {
        readTreeData(value);
      } catch (error) {
        expect(error).toBeInstanceOf(TreeFormatError);
      }
      expect(typeof isValidDocument(value)).toBe('boolean');
      read++;
    }
    expect(read).toBeGreaterThan(50);
  });
});

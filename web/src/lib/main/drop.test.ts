import { describe, expect, it } from 'vitest';
import { firstImportablePath, isImportablePath } from './drop';

describe('isImportablePath', () => {
  it.each([
    ['/home/u/builds/witch.build', true],
    ['C:\\Builds\\Monk.BUILD', true],
    ['/tmp/export.Json', true],
    ['/tmp/export.json.txt', false],
    ['/tmp/notes.txt', false],
    ['/tmp/build', false],
    ['/tmp/.json', true],
    ['/tmp/buildjson', false],
    ['', false],
  ])('%j -> %s', (path, importable) => {
    expect(isImportablePath(path)).toBe(importable);
  });
});

describe('firstImportablePath', () => {
  it.each<[string[], string | undefined]>([
    [['/a/readme.txt', '/a/Witch.BUILD', '/a/b.json'], '/a/Witch.BUILD'],
    [['/a/readme.txt', '/a/image.png'], undefined],
    [[], undefined],
  ])('%j -> %j', (paths, first) => {
    expect(firstImportablePath(paths)).toBe(first);
  });
});

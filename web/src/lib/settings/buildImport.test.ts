import { describe, expect, it, vi } from 'vitest';
import { setLocale } from '$lib/paraglide/runtime.js';
import { m } from '$lib/paraglide/messages.js';
import { buildDisplayName, importErrorText } from './buildImport.svelte';

describe('importErrorText', () => {
  setLocale('en', { reload: false });
  it.each([
    ['incomplete', { reason: 'incomplete' }, m.build_import_incomplete()],
    ['link', { reason: 'link' }, m.build_import_link()],
    ['pobb', { reason: 'pobb' }, m.build_import_pobb()],
    ['poe1', { reason: 'poe1' }, m.build_import_poe1()],
    ['shared', { reason: 'shared' }, m.build_import_shared()],
    ['not-build', { reason: 'not-build' }, m.build_import_not_build()],
    ['an unknown reason', { reason: 'zip' }, m.build_import_not_build()],
    ['a reason that names an object member', { reason: 'constructor' }, m.build_import_not_build()],
    ['an error without a reason', new Error('bad'), m.build_import_not_build()],
    ['a plain text', 'broken', m.build_import_not_build()],
    ['nothing', undefined, m.build_import_not_build()],
  ])('%s', (_name, failure, text) => {
    const log = vi.spyOn(console, 'error').mockImplementation(() => {});
    expect(importErrorText(failure)).toBe(text);
    expect(log).toHaveBeenCalledWith('build import', failure);
    log.mockRestore();
  });
});

describe('buildDisplayName', () => {
  it.each([
    [{ buildName: 'Ember Lich', ascendClassName: 'Lich', className: 'Witch' }, 'Ember Lich'],
    [{ buildName: '  ', ascendClassName: 'Lich', className: 'Witch' }, 'Lich'],
    [{ className: 'Witch' }, 'Witch'],
    [{}, ''],
  ])('%j is named %j', (build, name) => expect(buildDisplayName(build)).toBe(name));
});

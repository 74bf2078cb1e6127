import { describe, expect, it } from 'vitest';
import pkg from '../../package.json';

describe('package', () => {
  it('carries the program version', () => {
    expect(pkg.version).toBe('1.0.12');
  });
});

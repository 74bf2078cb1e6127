import { afterEach, describe, expect, it, vi } from 'vitest';
import { hostName } from './hosts';

afterEach(() => {
  vi.unstubAllEnvs();
  vi.resetModules();
});

describe('the maker site', () => {
  it("names the site the build points at, not this build's default", async () => {
    vi.stubEnv('VITE_WICKMERE_SITE_URL', 'https://makers.example.org/wickmere/');
    vi.resetModules();
    const hosts = await import('./hosts');
    expect([hosts.MAKER_SITE_URL, hosts.MAKER_SITE_HOST]).toEqual([
      'https://makers.example.org/wickmere/',
      'makers.example.org',
    ]);
  });

  it.each([
    ['https://cinderwell.it/', 'cinderwell.it'],
    ['http://127.0.0.1:8080/x', '127.0.0.1:8080'],
    ['not an address', 'not an address'],
  ])('hostName(%j) is %j', (url, host) => {
    expect(hostName(url)).toBe(host);
  });
});

import { describe, expect, it } from 'vitest';
import { splitTitle } from './title';

describe('splitTitle', () => {
  it.each([
    ['Wickmere', '', 'Wickmere'],
    ['CW Wickmere', 'CW', 'Wickmere'],
    ['CW   Wickmere Tools', 'CW', 'Wickmere Tools'],
    ['CW\tWickmere', 'CW', 'Wickmere'],
    ['CW\u00a0Wickmere', 'CW', 'Wickmere'],
    ['CW ', 'CW', ''],
    ['CW', '', 'CW'],
    ['CWickmere', '', 'CWickmere'],
    ['cw Wickmere', '', 'cw Wickmere'],
    [' CW Wickmere', '', ' CW Wickmere'],
    ['', '', ''],
  ])('%j -> lead %j, rest %j', (title, lead, rest) => {
    expect(splitTitle(title)).toEqual({ lead, rest });
  });
});

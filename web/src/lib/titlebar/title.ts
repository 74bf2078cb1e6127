export interface TitleParts {
  lead: string;
  rest: string;
}

// The maker's initials lead a title only as a word of their own ("CW Tools", not "CWTools").
const LEAD = /^CW\s+/;

export function splitTitle(title: string): TitleParts {
  const match = LEAD.exec(title);
  if (!match) return { lead: '', rest: title };
  return { lead: 'CW', rest: title.slice(match[0].length) };
}

// The curated guide document: its checks (a remote or cached copy that fails any of them is
// not used), the comparison of two lists by age, and the addresses a guide opens and loads.
import { MAKER_SITE_URL } from '$lib/i18n/hosts';
import { isRecord } from '../model';

export type RichText = [string, string][];

export interface GuideGem {
  id: string;
  name: string;
  role: string;
  tag: string;
  new?: boolean;
  off?: boolean;
  supports: { id: string; name: string; new?: boolean }[];
}

export interface GuidePhase {
  id: string;
  name: string;
  title: string;
  weapons: { set: string; text: string; off?: boolean }[];
  groups: {
    title: string;
    subtitle: string;
    intro: RichText;
    notes?: RichText[];
    gems: GuideGem[];
  }[];
  rotations: { title: string; steps: RichText[]; note: RichText }[];
  notes: { title: string; text: RichText }[];
}

export interface Guide {
  slug: string;
  name: string;
  url: string;
  phases: GuidePhase[];
  buildFile?: Record<string, unknown>;
}

export interface GuideDocument {
  schema: 1;
  generated: string;
  builds: Guide[];
}

const str = (v: unknown) => typeof v === 'string';
const list = (v: unknown, item: (x: unknown) => boolean) =>
  Array.isArray(v) && v.every((x) => x !== null && x !== undefined && item(x));
const rich = (v: unknown) =>
  list(v, (s) => Array.isArray(s) && s.length === 2 && str(s[0]) && str(s[1]));

/** Only this form compares by age as text; anything else could outrank every later list. */
export const GENERATED_FORM = /^\d{4}-\d{2}-\d{2}T\d{2}:\d{2}:\d{2}Z$/;

const gem = (g: unknown) =>
  isRecord(g) &&
  str(g.id) &&
  str(g.name) &&
  str(g.role) &&
  str(g.tag) &&
  list(g.supports, (s) => isRecord(s) && str(s.id) && str(s.name));

const group = (g: unknown) =>
  isRecord(g) &&
  str(g.title) &&
  str(g.subtitle) &&
  rich(g.intro) &&
  (g.notes === undefined || list(g.notes, rich)) &&
  list(g.gems, gem);

export function isValidPhase(p: unknown): boolean {
  return (
    isRecord(p) &&
    str(p.id) &&
    str(p.name) &&
    str(p.title) &&
    list(p.weapons, (w) => isRecord(w) && str(w.set) && str(w.text)) &&
    list(p.groups, group) &&
    list(p.rotations, (r) => isRecord(r) && str(r.title) && list(r.steps, rich) && rich(r.note)) &&
    list(p.notes, (n) => isRecord(n) && str(n.title) && rich(n.text))
  );
}

export function isValidDocument(value: unknown): value is GuideDocument {
  return (
    isRecord(value) &&
    value.schema === 1 &&
    str(value.generated) &&
    GENERATED_FORM.test(value.generated as string) &&
    Array.isArray(value.builds) &&
    value.builds.length > 0 &&
    list(
      value.builds,
      (b) =>
        isRecord(b) &&
        str(b.slug) &&
        str(b.name) &&
        str(b.url) &&
        Array.isArray(b.phases) &&
        b.phases.length > 0 &&
        list(b.phases, isValidPhase),
    )
  );
}

export const isNewer = (next: GuideDocument, current: GuideDocument) =>
  next.generated > current.generated;

const siteBase = () => new URL(MAKER_SITE_URL);

/** A guide page opens only on the maker's own site, over https. */
export function guidePageUrl(url: string, phaseId: string): string | null {
  try {
    const page = new URL(url);
    if (page.protocol !== 'https:' || page.host !== siteBase().host) return null;
    page.hash = phaseId;
    return page.href;
  } catch {
    return null;
  }
}

export function gemIconUrl(id: string): string {
  return new URL(
    `wp-content/themes/cw-2026/assets/img/gemme/${encodeURIComponent(id)}.webp`,
    siteBase(),
  ).href;
}

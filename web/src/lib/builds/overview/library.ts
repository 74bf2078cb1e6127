// The picker of build files from the player's build folder: grouped by author when any file
// names one, else by ascendancy.

export interface BuildFileEntry {
  name: string;
  path: string;
  author?: string | null;
  ascendancy?: string | null;
  modified?: number;
}

export interface LibraryGroup {
  /** Empty for the group of files without an author (or class). */
  name: string;
  entries: { path: string; label: string }[];
}

const POSSESSIVE = /^(\S+)['’]s /;

export function authorOf(entry: BuildFileEntry): string {
  if (entry.author && entry.author.trim()) return entry.author.trim();
  return POSSESSIVE.exec(entry.name)?.[1] ?? '';
}

export const classOf = (entry: BuildFileEntry) =>
  (entry.ascendancy ?? '').replace(/\d+$/, '').trim();

const collate = (a: string, b: string) => a.localeCompare(b);

export function libraryGroups(files: readonly BuildFileEntry[]): {
  byAuthor: boolean;
  groups: LibraryGroup[];
} {
  const byAuthor = files.some((f) => authorOf(f) !== '');
  const keyOf = byAuthor ? authorOf : classOf;
  const buckets = new Map<string, BuildFileEntry[]>();
  for (const file of files) {
    const key = keyOf(file);
    buckets.set(key, [...(buckets.get(key) ?? []), file]);
  }
  const names = [...buckets.keys()].sort((a, b) => (a === '' ? 1 : b === '' ? -1 : collate(a, b)));
  const label = (f: BuildFileEntry) => {
    if (!byAuthor) return f.name;
    const stripped = f.name.replace(POSSESSIVE, '');
    const base = POSSESSIVE.test(f.name) && stripped ? stripped : f.name;
    const cls = classOf(f);
    return cls ? `${base} · ${cls}` : base;
  };
  if (names.length === 1) {
    const entries = [...files].sort((a, b) => collate(a.name, b.name));
    return {
      byAuthor,
      groups: [
        { name: names[0], entries: entries.map((f) => ({ path: f.path, label: label(f) })) },
      ],
    };
  }
  return {
    byAuthor,
    groups: names.map((name) => ({
      name,
      entries: [...(buckets.get(name) ?? [])]
        .sort((a, b) => collate(classOf(a), classOf(b)) || collate(a.name, b.name))
        .map((f) => ({ path: f.path, label: label(f) })),
    })),
  };
}

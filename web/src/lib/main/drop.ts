// Which dragged files the page offers to import as builds.
const IMPORTABLE = /\.(build|json)$/i;

export function isImportablePath(path: string): boolean {
  return IMPORTABLE.test(path);
}

export function firstImportablePath(paths: readonly string[]): string | undefined {
  return paths.find(isImportablePath);
}

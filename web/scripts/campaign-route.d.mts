// Types of the route generator, for the tests that feed it bad sources.
export function parseRouteSource(text: string): unknown;

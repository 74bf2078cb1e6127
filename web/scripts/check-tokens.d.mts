// Types of the token check, for the tests that feed it bad tokens.
export const TOKEN_FILES: string[];
export function tokenFaults(tokens: { id: number; regex: string; rawText: string }[]): string[];

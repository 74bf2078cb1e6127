import type { Plugin } from 'vite';
export function escapeNonAscii(code: string): string;
export function asciiScripts(): Plugin;

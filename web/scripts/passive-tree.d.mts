import type { TreeData } from '../src/lib/builds/tree/data';

export const SAMPLE_CLASSES: { name: string; ascendancies: string[] }[];
export function generateTree(options?: {
  classes?: { name: string; ascendancies: string[] }[];
  paths?: number;
  length?: number;
  ascNodes?: number;
  options?: number;
  seed?: number;
  source?: string;
  treeVersion?: string;
}): TreeData;
export function generateFullTree(): TreeData;

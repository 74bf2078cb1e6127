import type { BuildRecord } from './buildStore';

export type BuildSubTab = 'build' | 'tree' | 'calcs';

/** The properties the build tab hands to the build view. */
export interface BuildViewProps {
  build: BuildRecord | null;
  buildFiles: unknown[];
  activeBuildPath: string;
  subView: BuildSubTab;
  onLoadBuild: (path: string) => void;
  onRefreshBuilds: () => void;
  onClear: () => void;
  onOpenImport: () => void;
  onOpenStash: () => void;
  onSkillSetChange: (index: number) => void;
  onItemSetChange: (index: number) => void;
  onTreeChange: (index: number) => void;
}

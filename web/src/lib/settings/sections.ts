// The settings navigation: groups and their sections, in order.
import { m } from '$lib/paraglide/messages.js';

export const SECTION_IDS = [
  'hotkeys',
  'language',
  'appearance',
  'logFile',
  'importBuilds',
  'about',
] as const;
export type SectionId = (typeof SECTION_IDS)[number];

export interface SettingsGroup {
  id: string;
  label: () => string;
  entries: { id: SectionId; label: () => string }[];
}

export const SETTINGS_GROUPS: readonly SettingsGroup[] = [
  {
    id: 'GENERAL',
    label: () => m.settings_group_general(),
    entries: [
      { id: 'hotkeys', label: () => m.settings_tab_hotkeys() },
      { id: 'language', label: () => m.label_language() },
      { id: 'appearance', label: () => m.settings_tab_appearance() },
      { id: 'logFile', label: () => m.settings_tab_log_file() },
    ],
  },
  {
    id: 'IMPORT',
    label: () => m.settings_group_import(),
    entries: [{ id: 'importBuilds', label: () => m.settings_tab_import_builds() }],
  },
  {
    id: 'ABOUT',
    label: () => m.settings_tab_about(),
    entries: [{ id: 'about', label: () => m.settings_tab_about() }],
  },
];

export function validSection(value: string): SectionId {
  return (SECTION_IDS as readonly string[]).includes(value) ? (value as SectionId) : 'hotkeys';
}

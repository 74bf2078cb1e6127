// The main page's tabs and the view each one shows. Feature code registers its view here, from a
// `*.feature.ts` module (see main/registrations.ts); the page mounts only the active tab's view,
// and a tab without a registered view shows an empty placeholder.
import type { Component } from 'svelte';
import { m } from '$lib/paraglide/messages.js';

export const TAB_IDS = [
  'campaign',
  'build',
  'rewards',
  'stash',
  'timer',
  'session',
  'price',
] as const;
export type TabId = (typeof TAB_IDS)[number];
export const FALLBACK_TAB: TabId = TAB_IDS[0];

/** The order of the buttons in the tab bar. */
export const TAB_BAR_ORDER: readonly TabId[] = [
  'campaign',
  'build',
  'rewards',
  'stash',
  'price',
  'timer',
  'session',
];

export type TabIcon = 'clock' | 'bars';

export interface TabInfo {
  id: TabId;
  /** The button's text, or its tooltip and accessible name when it shows an icon. */
  label: () => string;
  icon?: TabIcon;
}

const INFO: Record<TabId, TabInfo> = {
  campaign: { id: 'campaign', label: () => m.nav_campaign() },
  build: { id: 'build', label: () => m.nav_build() },
  rewards: { id: 'rewards', label: () => m.nav_rewards() },
  stash: { id: 'stash', label: () => m.nav_stash() },
  price: { id: 'price', label: () => m.nav_price() },
  timer: { id: 'timer', label: () => m.nav_timer(), icon: 'clock' },
  session: { id: 'session', label: () => m.nav_session(), icon: 'bars' },
};

export function tabBar(): TabInfo[] {
  return TAB_BAR_ORDER.map((id) => INFO[id]);
}

export function isTabId(value: unknown): value is TabId {
  return typeof value === 'string' && (TAB_IDS as readonly string[]).includes(value);
}

/** A tab id the page can show: anything outside the list falls back to the first tab. */
export function validTab(value: unknown): TabId {
  return isTabId(value) ? value : FALLBACK_TAB;
}

// Views are components whose properties depend on the tab (the build tab passes its contract).
// eslint-disable-next-line @typescript-eslint/no-explicit-any
type AnyComponent = Component<any>;

const views = new Map<TabId, AnyComponent>();

export function registerTabView(id: TabId, view: AnyComponent): void {
  views.set(id, view);
}

export function tabView(id: TabId): AnyComponent | undefined {
  return views.get(id);
}

// What each widget kind shows in its window's body. Feature code registers its views here, from a
// `*.feature.ts` module (see main/registrations.ts); a kind without a view gives a working window
// with an empty body.
import type { Component } from 'svelte';

const views = new Map<string, Component>();

export function registerWidgetView(kind: string, view: Component): void {
  views.set(kind, view);
}

export function widgetView(kind: string): Component | undefined {
  return views.get(kind);
}

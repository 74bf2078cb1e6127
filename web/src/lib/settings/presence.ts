// The Discord switch of the appearance section. The presence feature fills it with
// `setPresenceToggle`; until then the row is not shown.
export interface PresenceToggle {
  /** Whether presence can be offered at all. */
  readonly available: boolean;
  readonly enabled: boolean;
  setEnabled(on: boolean): void;
}

const unavailable: PresenceToggle = { available: false, enabled: false, setEnabled() {} };
let toggle: PresenceToggle = unavailable;

export function setPresenceToggle(next: PresenceToggle): void {
  toggle = next;
}

export function presenceToggle(): PresenceToggle {
  return toggle;
}

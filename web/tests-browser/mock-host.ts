// A stand-in for the program's host, injected before the page's own scripts. It answers the
// page's calls from a small model of the host (store, windows, overlay, files), records every
// call with its start and end time, and delivers events through the page's bridge.

export interface MockStatus {
  attached: boolean;
  clickThrough: boolean;
  gameRunning: boolean;
  standalone: boolean;
  transparent: boolean;
  gameElevated: boolean;
}

export interface MockCall {
  cmd: string;
  args: Record<string, unknown>;
  start: number;
  end?: number;
}

export interface MockState {
  status: MockStatus;
  /** How many of the next attach calls fail. */
  attachFailures: number;
  store: Record<string, string>;
  windows: string[];
  maximized: boolean;
  position: { x: number; y: number };
  size: { width: number; height: number };
  files: Record<string, string>;
  /** Commands that answer with this error text. */
  failing: Record<string, string>;
  /** Commands that take this many milliseconds to answer. */
  delays: Record<string, number>;
  /** Window labels whose ops fail. */
  failingWindows: string[];
  fullscreen: boolean;
  /** What plugin:app|name answers. */
  appName: string;
  /** Room for the state of a test's own handlers. */
  extra: Record<string, unknown>;
  /** A first start: the store has no onboarding mark unless the test puts one there. */
  firstStart: boolean;
  /** Answers by command, or by "command:kind" for commands with a `kind` argument. */
  answers: Record<string, unknown>;
}

export type MockAnswer = { ok: unknown } | { error: string };

/** A test's own model of a command; it may answer later. */
export type MockHandler = (
  args: Record<string, unknown>,
  mock: MockHost,
  cmd: string,
) => MockAnswer | Promise<MockAnswer>;

export interface MockHost {
  state: MockState;
  calls: MockCall[];
  listeners: { event: string; target?: string; id: number }[];
  /** Commands answered by a test's handler instead of the model below. */
  handlers: Record<string, MockHandler>;
  deliver(event: string, payload: unknown, target?: string): void;
  /** Sends a message to a channel the page passed in a call. */
  channel(id: number, message: unknown): void;
}

export type MockSetup = Partial<Omit<MockState, 'status'>> & { status?: Partial<MockStatus> };

/** The script the page runs first; `setup` is merged into the initial model. */
export function mockHostScript(setup: MockSetup): void {
  const state: MockState = {
    status: {
      attached: false,
      clickThrough: false,
      gameRunning: false,
      standalone: false,
      transparent: true,
      gameElevated: false,
      ...(setup.status ?? {}),
    },
    attachFailures: 0,
    store: {},
    windows: ['main'],
    maximized: false,
    position: { x: 100, y: 50 },
    size: { width: 640, height: 860 },
    files: {},
    failing: {},
    delays: {},
    failingWindows: [],
    fullscreen: false,
    appName: 'Wickmere',
    extra: {},
    firstStart: false,
    answers: {},
    ...setup,
  } as MockState;
  if (!state.firstStart) state.store = { TALLOWMARK_ONBOARDING_COMPLETE_V1: '1', ...state.store };
  state.status = { ...state.status };
  const calls: MockCall[] = [];
  const listeners: { event: string; target?: string; id: number }[] = [];
  let nextId = 1;
  let ready = false;
  const queued: unknown[] = [];

  function answer(cmd: string, args: Record<string, unknown>): { ok: unknown } | { error: string } {
    if (cmd in state.failing) return { error: state.failing[cmd] };
    const answerKey = typeof args.kind === 'string' ? `${cmd}:${args.kind}` : cmd;
    if (answerKey in state.failing) return { error: state.failing[answerKey] };
    if (answerKey in state.answers) return { ok: state.answers[answerKey] };
    if (cmd in state.answers) return { ok: state.answers[cmd] };
    const label = typeof args.label === 'string' ? args.label : undefined;
    if (cmd.startsWith('plugin:window|') && label && state.failingWindows.includes(label))
      return { error: `window ${label} refused` };
    switch (cmd) {
      case 'store_get':
        return { ok: state.store[args.key as string] ?? null };
      case 'store_set':
        state.store[args.key as string] = args.value as string;
        return { ok: null };
      case 'store_remove':
        delete state.store[args.key as string];
        return { ok: null };
      case 'plugin:event|listen':
        listeners.push({ event: args.event as string, target: args.target as string, id: nextId });
        return { ok: nextId++ };
      case 'plugin:event|unlisten': {
        const i = listeners.findIndex((l) => l.id === args.eventId);
        if (i >= 0) listeners.splice(i, 1);
        return { ok: null };
      }
      case 'plugin:event|ready':
        ready = true;
        setTimeout(() => queued.splice(0).forEach((m) => bridgeDeliver(m)), 0);
        return { ok: null };
      case 'plugin:event|emit':
        setTimeout(() => mock.deliver(args.event as string, args.payload), 0);
        return { ok: null };
      case 'get_overlay_status':
        return { ok: { ...state.status } };
      case 'attach_to_game':
        if (state.attachFailures > 0 || !state.status.gameRunning) {
          state.attachFailures = Math.max(0, state.attachFailures - 1);
          return { error: 'Path of Exile 2 window not found' };
        }
        state.status.attached = true;
        return { ok: { title: 'Path of Exile 2' } };
      case 'detach_from_game':
        state.status.attached = false;
        return { ok: null };
      case 'game_in_exclusive_fullscreen':
        return { ok: state.fullscreen };
      case 'read_text_file': {
        const text = state.files[args.path as string];
        return text === undefined ? { error: 'No such file' } : { ok: text };
      }
      case 'plugin:app|version':
        return { ok: '1.0.12' };
      case 'plugin:app|name':
        return { ok: state.appName };
      case 'plugin:window|get_all_windows':
        return { ok: [...state.windows] };
      case 'plugin:window|is_maximized':
        return { ok: state.maximized };
      case 'plugin:window|is_visible':
        return { ok: true };
      case 'plugin:window|outer_position':
        return { ok: { ...state.position } };
      case 'plugin:window|outer_size':
        return { ok: { ...state.size } };
      default:
        return { ok: null };
    }
  }

  function bridgeDeliver(message: unknown) {
    const bridge = (window as unknown as { __WICKMERE_BRIDGE__?: { deliver(m: unknown): void } })
      .__WICKMERE_BRIDGE__;
    bridge?.deliver(message);
  }

  const mock: MockHost = {
    state,
    calls,
    listeners,
    // Handlers a test set up before the mock existed.
    handlers:
      (window as unknown as { __mockHandlers?: Record<string, MockHandler> }).__mockHandlers ?? {},
    deliver(event, payload, target = 'main') {
      const message = { kind: 'event', event, payload, target };
      if (ready) bridgeDeliver(message);
      else queued.push(message);
    },
    channel(id, message) {
      bridgeDeliver({ kind: 'channel', id, message });
    },
  };

  (window as unknown as { __mock: MockHost }).__mock = mock;
  (window as unknown as { webkit: unknown }).webkit = {
    messageHandlers: {
      ipc: {
        postMessage(body: string): Promise<string> {
          const { cmd, args } = JSON.parse(body) as { cmd: string; args: Record<string, unknown> };
          const call: MockCall = { cmd, args, start: Date.now() };
          calls.push(call);
          const delay = state.delays[cmd] ?? 0;
          const handler = mock.handlers[cmd];
          if (handler && !(cmd in state.failing)) {
            return Promise.resolve(handler(args, mock, cmd)).then((reply) => {
              call.end = Date.now();
              return JSON.stringify(reply);
            });
          }
          return new Promise((resolve) => {
            const finish = () => {
              call.end = Date.now();
              resolve(JSON.stringify(answer(cmd, args)));
            };
            if (delay > 0) setTimeout(finish, delay);
            else queueMicrotask(finish);
          });
        },
      },
    },
  };
}

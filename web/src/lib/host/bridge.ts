// The page's side of the host channel. Every call to the host and every delivery from it
// passes through here; nothing else in the front end touches `window.webkit`.
//
// Page -> host: one script message handler "ipc" with reply. The body is the JSON text of
// {cmd, args}; the reply is the JSON text of {"ok": value} or {"error": "text"}.
// Host -> page: the host calls `window.__WICKMERE_BRIDGE__.deliver(message)` with
//   {kind: "event", event, payload, target}   or   {kind: "channel", id, message}.
// The host queues deliveries until the page calls "plugin:event|ready", which `installBridge`
// does once the deliver function is in place.

export type Json = null | boolean | number | string | Json[] | { [key: string]: Json };

/** One event as a listener receives it. */
export interface HostEvent<T = unknown> {
  event: string;
  id: number;
  payload: T;
}

export type EventHandler<T = unknown> = (event: HostEvent<T>) => void;
export type UnlistenFn = () => void;

interface IpcHandler {
  postMessage(body: string): Promise<unknown>;
}

type Delivery =
  | { kind: 'event'; event: string; payload?: unknown; target?: string }
  | { kind: 'channel'; id: number; message?: unknown };

interface BridgeObject {
  deliver(message: Delivery): void;
}

type HostWindow = typeof globalThis & {
  webkit?: { messageHandlers?: { ipc?: IpcHandler } };
  __WICKMERE_BRIDGE__?: BridgeObject;
};

function hostWindow(): HostWindow | undefined {
  return typeof window === 'undefined' ? undefined : (window as HostWindow);
}

function ipcHandler(): IpcHandler | undefined {
  return hostWindow()?.webkit?.messageHandlers?.ipc;
}

/** True when the page runs inside the program's own web view. */
export function hasHost(): boolean {
  return ipcHandler() !== undefined;
}

/** Thrown text when the page has no host to talk to (a plain browser). */
export const NO_HOST_ERROR = 'host bridge unavailable';

function errorText(error: unknown): string {
  if (typeof error === 'string') return error;
  if (error instanceof Error) return error.message;
  return String(error);
}

/**
 * Calls a host command or a shell op ("plugin:<area>|<op>"). Resolves with the command's
 * JSON result and rejects with its error text (always a string).
 */
export async function invoke<T = unknown>(
  cmd: string,
  args: Record<string, unknown> | Uint8Array = {},
): Promise<T> {
  const ipc = ipcHandler();
  if (!ipc) throw NO_HOST_ERROR;
  const body = JSON.stringify({
    cmd,
    args: args instanceof Uint8Array ? Array.from(args) : args,
  });
  let raw: unknown;
  try {
    raw = await ipc.postMessage(body);
  } catch (error) {
    throw errorText(error);
  }
  let reply: unknown;
  try {
    reply = typeof raw === 'string' ? JSON.parse(raw) : raw;
  } catch {
    throw `invalid reply to ${cmd}`;
  }
  if (reply === null || typeof reply !== 'object') throw `invalid reply to ${cmd}`;
  const record = reply as { ok?: unknown; error?: unknown };
  if ('error' in record) throw errorText(record.error);
  return (record.ok ?? null) as T;
}

// ---- channels -----------------------------------------------------------------------------

const channels = new Map<number, Channel<never>>();
let nextChannelId = 1;

/**
 * A page-side callback that a command can stream messages to. Passed inside the arguments of
 * `invoke`, it serialises as {"__channel__": id}.
 */
export class Channel<T = unknown> {
  readonly id: number;
  onmessage: (message: T) => void;

  constructor(onmessage: (message: T) => void = () => {}) {
    this.id = nextChannelId++;
    this.onmessage = onmessage;
    channels.set(this.id, this as Channel<never>);
  }

  /** Stops routing messages to this channel. */
  close(): void {
    channels.delete(this.id);
  }

  toJSON(): { __channel__: number } {
    return { __channel__: this.id };
  }
}

// ---- events -------------------------------------------------------------------------------

interface Registration {
  handlers: Set<EventHandler<never>>;
  // The host's listener id once "plugin:event|listen" has answered; the promise settles when
  // the registration attempt is over either way.
  hostId: Promise<number | null>;
}

// One host registration per event name and target; local handlers fan out from it, so that two
// components listening to the same event never receive it twice.
const registrations = new Map<string, Registration>();
let nextDeliveryId = 1;

function registrationKey(event: string, target: string | undefined): string {
  return target === undefined ? event : `${event}\u0000${target}`;
}

function deliverEvent(event: string, payload: unknown, target: string | undefined): void {
  const seen = new Set<EventHandler<never>>();
  for (const key of [registrationKey(event, undefined), registrationKey(event, target)]) {
    const registration = registrations.get(key);
    if (!registration) continue;
    for (const handler of [...registration.handlers]) {
      if (seen.has(handler)) continue;
      seen.add(handler);
      try {
        (handler as EventHandler)({ event, id: nextDeliveryId++, payload });
      } catch (error) {
        console.error(`event handler for ${event} failed`, error);
      }
    }
  }
}

function deliver(message: Delivery): void {
  if (!message || typeof message !== 'object') return;
  if (message.kind === 'event' && typeof message.event === 'string') {
    deliverEvent(message.event, message.payload ?? null, message.target);
  } else if (message.kind === 'channel' && typeof message.id === 'number') {
    const channel = channels.get(message.id) as Channel<unknown> | undefined;
    if (!channel) return;
    try {
      channel.onmessage(message.message ?? null);
    } catch (error) {
      console.error(`channel ${message.id} handler failed`, error);
    }
  }
}

/**
 * Subscribes to a named event. Resolves, once the host has registered the page, with the
 * operation that ends the subscription. `target` narrows the registration to deliveries aimed at
 * one window label (the page's own window events carry it).
 */
export async function listen<T = unknown>(
  event: string,
  handler: EventHandler<T>,
  target?: string,
): Promise<UnlistenFn> {
  const key = registrationKey(event, target);
  let registration = registrations.get(key);
  if (!registration) {
    const args: Record<string, unknown> = { event };
    if (target !== undefined) args.target = target;
    const hostId = invoke<number>('plugin:event|listen', args).then(
      (id) => id,
      (error: unknown) => {
        registrations.delete(key);
        throw error;
      },
    );
    registration = { handlers: new Set(), hostId: hostId.catch(() => null) };
    registrations.set(key, registration);
    registration.handlers.add(handler as EventHandler<never>);
    await hostId;
  } else {
    registration.handlers.add(handler as EventHandler<never>);
    if ((await registration.hostId) === null) {
      registration.handlers.delete(handler as EventHandler<never>);
      throw `listen ${event} failed`;
    }
  }
  const current = registration;
  let done = false;
  return () => {
    if (done) return;
    done = true;
    current.handlers.delete(handler as EventHandler<never>);
    if (current.handlers.size > 0 || registrations.get(key) !== current) return;
    registrations.delete(key);
    void current.hostId.then((eventId) => {
      if (eventId !== null) invoke('plugin:event|unlisten', { event, eventId }).catch(() => {});
    });
  };
}

/** Sends an event to every window that listens to it, this one included. */
export async function emit(event: string, payload: unknown = null): Promise<void> {
  await invoke('plugin:event|emit', { event, payload });
}

/** Sends an event to the window with the given label only. */
export async function emitTo(
  target: string,
  event: string,
  payload: unknown = null,
): Promise<void> {
  await invoke('plugin:event|emit_to', { target, event, payload });
}

let installed = false;

/**
 * Puts the deliver function where the host looks for it and tells the host that deliveries may
 * start. Safe to call more than once; only the first call does anything.
 */
export function installBridge(): void {
  const win = hostWindow();
  if (installed || !win) return;
  installed = true;
  win.__WICKMERE_BRIDGE__ = { deliver };
  if (hasHost()) invoke('plugin:event|ready').catch(() => {});
}

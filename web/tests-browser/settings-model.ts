// Models of the shell services the settings, the onboarding and the updater use, as handlers
// for the mock host. Their state lives in `mock.state.extra`, which a test seeds through the
// mock's setup and reads back with `host.run`.
import type { Host } from './fixtures';
import type { MockHost } from './mock-host';

export interface ShortcutModel {
  /** Accelerator → the page's channel id, for the ones this page holds. */
  registered: Record<string, number>;
  /** Accelerators another program holds. */
  takenBy: string[];
  /** Register calls that answer after this many milliseconds. */
  registerDelays: Record<string, number>;
  /** Every register and unregister, in the order they were answered. */
  log: string[];
}

/** The global-shortcut service: one program holds a combination at a time. */
export async function modelShortcuts(host: Host): Promise<void> {
  await host.handle('plugin:global-shortcut|register', (args, mock) => {
    const m = (mock.state.extra.shortcuts ??= {}) as ShortcutModel;
    m.registered ??= {};
    m.log ??= [];
    const accelerator = (args.shortcuts as string[])[0];
    const id = (args.handler as { __channel__: number }).__channel__;
    const answer = () => {
      if ((m.takenBy ?? []).includes(accelerator) || accelerator in m.registered) {
        m.log.push(`refused ${accelerator}`);
        return { error: `HotKey already registered: ${accelerator}` };
      }
      m.registered[accelerator] = id;
      m.log.push(`register ${accelerator}`);
      return { ok: null };
    };
    const delay = (m.registerDelays ?? {})[accelerator] ?? 0;
    return delay > 0 ? new Promise((r) => setTimeout(() => r(answer()), delay)) : answer();
  });
  await host.handle('plugin:global-shortcut|unregister', (args, mock) => {
    const m = (mock.state.extra.shortcuts ??= {}) as ShortcutModel;
    m.registered ??= {};
    m.log ??= [];
    for (const accelerator of args.shortcuts as string[]) {
      if (accelerator in m.registered) m.log.push(`unregister ${accelerator}`);
      delete m.registered[accelerator];
    }
    return { ok: null };
  });
  await host.handle('plugin:global-shortcut|is_registered', (args, mock) => {
    const m = (mock.state.extra.shortcuts ?? {}) as Partial<ShortcutModel>;
    return { ok: (args.shortcut as string) in (m.registered ?? {}) };
  });
}

export function shortcuts(host: Host): Promise<ShortcutModel> {
  return host.run((mock) => {
    const m = (mock.state.extra.shortcuts ?? {}) as Partial<ShortcutModel>;
    return {
      registered: { ...(m.registered ?? {}) },
      takenBy: [...(m.takenBy ?? [])],
      registerDelays: { ...(m.registerDelays ?? {}) },
      log: [...(m.log ?? [])],
    };
  });
}

/** Presses a registered accelerator: the service sends Pressed, then Released. */
export function pressShortcut(host: Host, accelerator: string): Promise<void> {
  return host.run((mock, accelerator) => {
    const m = (mock.state.extra.shortcuts ?? {}) as Partial<ShortcutModel>;
    const id = m.registered?.[accelerator as string];
    if (id === undefined) throw new Error(`${accelerator} is not registered`);
    mock.channel(id, { shortcut: accelerator, id: 1, state: 'Pressed' });
    mock.channel(id, { shortcut: accelerator, id: 1, state: 'Released' });
  }, accelerator);
}

export type Scripted = ({ ok: unknown } | { error: string }) & { delay?: number };

/**
 * Scripted answers: each call of a command takes the next entry of
 * `mock.state.extra.answers[cmd]`; the last entry answers every call after it.
 */
export async function scriptAnswers(host: Host, ...cmds: string[]): Promise<void> {
  for (const cmd of cmds) {
    await host.handle(cmd, (_args, mock, cmd) => {
      const answers = (mock.state.extra.answers ?? {}) as Record<string, Scripted[]>;
      const list = answers[cmd] ?? [];
      const next = (list.length > 1 ? list.shift() : list[0]) ?? { ok: null };
      const { delay, ...reply } = next;
      return delay ? new Promise((r) => setTimeout(() => r(reply), delay)) : reply;
    });
  }
}

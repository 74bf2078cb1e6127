// Subscriptions complete after they are asked for, so a component can be gone by the time one
// lands. The guard keeps what has landed, ends it all on dispose, and ends at once whatever
// lands afterwards.
import type { UnlistenFn } from './bridge';

export class SubscriptionGuard {
  #disposed = false;
  #held: UnlistenFn[] = [];

  get disposed(): boolean {
    return this.#disposed;
  }

  /** Keeps the subscription that `pending` resolves to; a failed subscription is dropped. */
  add(pending: Promise<UnlistenFn> | UnlistenFn): void {
    if (typeof pending === 'function') {
      this.#keep(pending);
      return;
    }
    pending.then(
      (unlisten) => this.#keep(unlisten),
      () => {},
    );
  }

  #keep(unlisten: UnlistenFn): void {
    if (this.#disposed) {
      safely(unlisten);
      return;
    }
    this.#held.push(unlisten);
  }

  dispose(): void {
    if (this.#disposed) return;
    this.#disposed = true;
    const held = this.#held;
    this.#held = [];
    held.forEach(safely);
  }
}

function safely(unlisten: UnlistenFn): void {
  try {
    unlisten();
  } catch {
    // An unsubscribe that fails leaves nothing to clean up on our side.
  }
}

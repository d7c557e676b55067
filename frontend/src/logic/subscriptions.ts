import type { Unlisten } from '../bridge/events';

/** The event subscriptions of one controller, released together when it stops. */
export class Subscriptions {
  private readonly unlistens: Promise<Unlisten | undefined>[] = [];

  /** Keeps a subscription under way; one that failed is simply not released. */
  keep(unlisten: Promise<Unlisten>): void {
    this.unlistens.push(unlisten.catch(() => undefined));
  }

  async release(): Promise<void> {
    for (const unlisten of await Promise.all(this.unlistens.splice(0))) {
      await unlisten?.().catch(() => {});
    }
  }
}

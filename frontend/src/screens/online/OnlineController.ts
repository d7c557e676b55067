import type { Manifest } from '../../bridge/records';
import { StateHolder } from '../../logic/holder';
import type { ShellState } from '../../logic/state';
import type { ScreenContext, ScreenLifetime } from '../shared/context';
import { failedFeed, mergeFeed, pickOtherServers, type OnlineState } from '../shared/feedModel';

export const SITE_FEED_PERIOD_MS = 60_000;
export const STATUS_ONLINE_DELAY_MS = 60_000;
export const STATUS_OFFLINE_DELAY_MS = 8_000;

export const initialOnline: OnlineState = {
  feed: { news: null, modes: null, votes: null },
  server: null,
  favicons: {},
};

/**
 * The network's live information: the site feed polled every 60 s from the start, the main
 * server's status polled after each answer (60 s online, 8 s otherwise, never two at once) for
 * the current catalogue, and the favicons of the other servers shown on the home screen.
 */
export class OnlineController extends StateHolder<OnlineState> implements ScreenLifetime {
  private started = false;
  private feedTimer: unknown = null;
  /** The running status loop; a new catalogue disowns it. */
  private statusLoop: { timer: unknown; over: boolean } | null = null;
  private catalogue: Manifest | null = null;
  private shownKey: string | null = null;
  private unsubscribe: (() => void) | null = null;

  constructor(protected readonly context: ScreenContext) {
    super(initialOnline);
  }

  /** The page's clock, for the vote ticker's rotation. */
  get clock() {
    return this.context.deps.clock;
  }

  /** Runs once, whatever the stage: the site feed loop, and the shell watched for the catalogue. */
  start(): void {
    if (this.started) return;
    this.started = true;
    const tick = () => {
      this.feedTimer = this.context.deps.clock.setTimeout(tick, SITE_FEED_PERIOD_MS);
      this.context.deps.api.siteFeed().then(
        // Anything but a feed counts as a failed call.
        (answer) => this.set({ feed: answer ? mergeFeed(this.state.feed, answer) : failedFeed(this.state.feed) }),
        () => this.set({ feed: failedFeed(this.state.feed) }),
      );
    };
    tick();
    const follow = (shell: ShellState) => this.follow(shell);
    this.unsubscribe = this.context.shell.subscribe(follow);
    follow(this.context.shell.state);
  }

  private follow(shell: ShellState): void {
    if (shell.catalogue !== this.catalogue) {
      this.catalogue = shell.catalogue;
      this.pollMainServer(shell.catalogue);
    }
    const shown = pickOtherServers(shell.catalogue, shell.stored?.recentServers ?? [], {});
    this.askFavicons(shown.map((server) => server.address));
  }

  /** A new catalogue: the status loop starts afresh for its main server; none stops it. */
  private pollMainServer(catalogue: Manifest | null): void {
    this.stopStatusLoop();
    if (!catalogue || this.stopped) return;
    const { api, clock } = this.context.deps;
    const host = catalogue.server.host;
    const loop = { timer: null as unknown, over: false };
    this.statusLoop = loop;
    const arm = (delay: number) => {
      loop.timer = clock.setTimeout(ask, delay);
    };
    const ask = () => {
      api.serverStatus(host).then(
        (status) => {
          if (loop.over) return;
          if (!status) return arm(STATUS_OFFLINE_DELAY_MS);
          this.set({ server: { online: status.online, players: status.players } });
          arm(status.online ? STATUS_ONLINE_DELAY_MS : STATUS_OFFLINE_DELAY_MS);
        },
        () => {
          if (!loop.over) arm(STATUS_OFFLINE_DELAY_MS);
        },
      );
    };
    ask();
  }

  private stopStatusLoop(): void {
    if (!this.statusLoop) return;
    this.statusLoop.over = true;
    if (this.statusLoop.timer !== null) this.context.deps.clock.clearTimeout(this.statusLoop.timer);
    this.statusLoop = null;
  }

  /** Each shown address asked once for its favicon whenever the shown addresses change. */
  private askFavicons(addresses: string[]): void {
    const key = addresses.join(' ');
    if (key === this.shownKey) return;
    this.shownKey = key;
    for (const address of addresses) {
      this.context.deps.api.serverStatus(address).then(
        (status) => {
          if (this.shownKey !== key || !status?.favicon) return;
          this.set({ favicons: { ...this.state.favicons, [address]: status.favicon } });
        },
        () => {},
      );
    }
  }

  /** Ends every loop; answers that arrive later are dropped. */
  stop(): void {
    this.halt();
    this.shownKey = null;
    this.unsubscribe?.();
    if (this.feedTimer !== null) this.context.deps.clock.clearTimeout(this.feedTimer);
    this.stopStatusLoop();
  }
}

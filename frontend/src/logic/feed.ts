import type { DaredoveApi } from '../bridge/api';
import type { Manifest, ModeStatus, NewsItem, RecentServer, RecentVote, SiteFeed } from '../bridge/records';
import type { Clock } from './clock';

export const SITE_FEED_PERIOD_MS = 60_000;
export const STATUS_ONLINE_DELAY_MS = 60_000;
export const STATUS_OFFLINE_DELAY_MS = 8_000;
export const VOTE_TURN_MS = 4_000;
export const OTHER_SERVERS_SHOWN = 3;

/** Each part null until an answer brings a value. */
export interface FeedState {
  news: NewsItem[] | null;
  modes: ModeStatus[] | null;
  votes: RecentVote[] | null;
}

export interface MainServerStatus {
  online: boolean;
  players: number | null;
}

export interface OtherServer {
  address: string;
  name: string;
  icon: string | null;
}

export interface FeedView {
  feed: FeedState;
  /** Null until the first answer for the catalogue's main server. */
  server: MainServerStatus | null;
  /** Server address → favicon; only grows. */
  favicons: Readonly<Record<string, string>>;
}

export const initialFeedView: FeedView = {
  feed: { news: null, modes: null, votes: null },
  server: null,
  favicons: {},
};

/** A part that is null in the answer keeps what the page had. */
export function mergeFeed(previous: FeedState, answer: SiteFeed): FeedState {
  return {
    news: answer.news ?? previous.news,
    modes: answer.modes ?? previous.modes,
    votes: answer.votes ?? previous.votes,
  };
}

/**
 * A mode tile's live state: undefined when there is nothing to say (no feed yet, no entry, or an
 * unknown `online`), null when offline, else the player count (null when the site gave none).
 */
export function modeLiveState(modes: ModeStatus[] | null, id: string): number | null | undefined {
  const entry = modes?.find((mode) => mode.id === id);
  if (!entry || entry.online === null) return undefined;
  return entry.online ? entry.players : null;
}

/** The catalogue's main server and every mode's own host. */
export function networkHosts(catalogue: Manifest): string[] {
  const hosts = [catalogue.server.host];
  for (const mode of catalogue.modes) if (mode.host) hosts.push(mode.host);
  return hosts;
}

/** Whether an address (any case, with or without a port or a final dot) is one of the network's. */
export function isNetworkAddress(address: string, hosts: string[]): boolean {
  const name = address.toLowerCase().replace(/:\d+$/, '').replace(/\.$/, '');
  return hosts.some((host) => {
    const network = host.toLowerCase();
    return name === network || name.endsWith(`.${network}`);
  });
}

/** The player's first three recent servers that are not the network's, with their favicons. */
export function otherServers(
  catalogue: Manifest | null,
  recent: RecentServer[],
  favicons: Readonly<Record<string, string>>,
): OtherServer[] {
  if (!catalogue) return [];
  const hosts = networkHosts(catalogue);
  return recent
    .filter((server) => !isNetworkAddress(server.address, hosts))
    .slice(0, OTHER_SERVERS_SHOWN)
    .map(({ address, name }) => ({ address, name, icon: favicons[address] ?? null }));
}

export interface FeedDeps {
  api: Pick<DaredoveApi, 'siteFeed' | 'serverStatus'>;
  clock: Clock;
}

type Listener = (view: FeedView) => void;

/**
 * The page's live information: the site feed polled every 60 s from the start, the main server's
 * status polled after each answer (60 s online, 8 s otherwise, never two at once) for the current
 * catalogue, and the favicons of the other servers shown. Plain logic over the API and a clock.
 */
export class FeedController {
  private current: FeedView = initialFeedView;
  private readonly listeners = new Set<Listener>();
  private started = false;
  private stopped = false;
  private feedTimer: unknown = null;
  /** The running status loop; replaced (and so disowned) on each new catalogue. */
  private statusLoop: { host: string; timer: unknown; over: boolean } | null = null;
  private shownKey: string | null = null;

  constructor(private readonly deps: FeedDeps) {}

  get view(): FeedView {
    return this.current;
  }

  subscribe(listener: Listener): () => void {
    this.listeners.add(listener);
    return () => this.listeners.delete(listener);
  }

  private set(patch: Partial<FeedView>): void {
    if (this.stopped) return;
    this.current = { ...this.current, ...patch };
    for (const listener of this.listeners) listener(this.current);
  }

  /** Starts the site feed loop once, whatever the stage. */
  start(): void {
    if (this.started) return;
    this.started = true;
    const tick = () => {
      this.feedTimer = this.deps.clock.setTimeout(tick, SITE_FEED_PERIOD_MS);
      this.deps.api.siteFeed().then(
        (answer) => this.set({ feed: mergeFeed(this.current.feed, answer) }),
        () => {},
      );
    };
    tick();
  }

  /** A new catalogue: the status loop starts afresh for its main server; none stops it. */
  setCatalogue(catalogue: Manifest | null): void {
    this.stopStatusLoop();
    if (!catalogue || this.stopped) return;
    const loop = { host: catalogue.server.host, timer: null as unknown, over: false };
    this.statusLoop = loop;
    const ask = () => {
      this.deps.api.serverStatus(loop.host).then(
        (status) => {
          if (loop.over) return;
          this.set({ server: { online: status.online, players: status.players } });
          arm(status.online ? STATUS_ONLINE_DELAY_MS : STATUS_OFFLINE_DELAY_MS);
        },
        () => {
          if (!loop.over) arm(STATUS_OFFLINE_DELAY_MS);
        },
      );
    };
    const arm = (delay: number) => {
      loop.timer = this.deps.clock.setTimeout(ask, delay);
    };
    ask();
  }

  private stopStatusLoop(): void {
    if (!this.statusLoop) return;
    this.statusLoop.over = true;
    if (this.statusLoop.timer !== null) this.deps.clock.clearTimeout(this.statusLoop.timer);
    this.statusLoop = null;
  }

  /** The addresses of the other servers on screen: asked once each for a favicon when they change. */
  showServers(addresses: string[]): void {
    const key = addresses.join(' ');
    if (key === this.shownKey) return;
    this.shownKey = key;
    for (const address of addresses) {
      this.deps.api.serverStatus(address).then(
        (status) => {
          if (this.shownKey !== key || status.favicon === null) return;
          this.set({ favicons: { ...this.current.favicons, [address]: status.favicon } });
        },
        () => {},
      );
    }
  }

  /** Ends every loop; answers that arrive later are dropped. */
  stop(): void {
    this.stopped = true;
    this.shownKey = null;
    if (this.feedTimer !== null) this.deps.clock.clearTimeout(this.feedTimer);
    this.stopStatusLoop();
  }
}

/**
 * The vote ticker's index: turns every 4 s when there are two votes or more and the system did
 * not ask for reduced motion when the rotation started; restarts whenever the count changes.
 */
export class VoteRotation {
  private timer: unknown = null;
  private count = 0;
  index = 0;

  constructor(
    private readonly clock: Clock,
    private readonly reducedMotion: () => boolean,
    private readonly onTurn: (index: number) => void,
  ) {}

  setCount(count: number): void {
    if (count === this.count) return;
    this.count = count;
    this.halt();
    if (count < 2 || this.reducedMotion()) return;
    const turn = () => {
      this.index = (this.index + 1) % this.count;
      this.onTurn(this.index);
      this.timer = this.clock.setTimeout(turn, VOTE_TURN_MS);
    };
    this.timer = this.clock.setTimeout(turn, VOTE_TURN_MS);
  }

  /** The vote shown: the one at the index modulo the number of votes. */
  shown<T>(votes: T[]): T | undefined {
    return votes.length === 0 ? undefined : votes[this.index % votes.length];
  }

  halt(): void {
    if (this.timer !== null) this.clock.clearTimeout(this.timer);
    this.timer = null;
  }
}

/** The system's reduced-motion preference, read at the moment it is asked. */
export function systemPrefersReducedMotion(): boolean {
  return globalThis.matchMedia?.('(prefers-reduced-motion: reduce)').matches ?? false;
}

// The page's reading of the network's live information, which the online controller keeps and the
// home screen draws: merging feed answers, a mode's live state, and which recent servers are the
// player's own rather than the network's.
import type { Manifest, ModeStatus, NewsItem, RecentServer, RecentVote, SiteFeed } from '../../bridge/records';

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

export interface OnlineState {
  feed: FeedState;
  /** Null until the first answer for the catalogue's main server. */
  server: MainServerStatus | null;
  /** Server address → favicon; only grows while the page lives. */
  favicons: Readonly<Record<string, string>>;
}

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
export function pickOtherServers(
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

// The page's reading of the network's live information, which the online controller keeps and the
// home screen draws: merging feed answers, a mode's live state, and which recent servers are the
// player's own rather than the network's.
import type { Manifest, ModeStatus, NewsItem, RecentServer, RecentVote, SiteFeed } from '../../bridge/records';

export const OTHER_SERVERS_SHOWN = 3;

/**
 * Each part null until an answer brings a value; `unavailable` once the site failed to give a
 * part the page has none of (the news, the modes' counts), so that it says so.
 */
export interface FeedState {
  news: NewsItem[] | null;
  modes: ModeStatus[] | null;
  votes: RecentVote[] | null;
  unavailable?: { news: boolean; modes: boolean };
}

/** A mode's player count that the site did not give: its feed failed, or it gave none. */
export const UNKNOWN_PLAYERS = 'unknown';
export type LivePlayers = number | null | typeof UNKNOWN_PLAYERS | undefined;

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
  const news = answer.news ?? previous.news;
  const modes = answer.modes ?? previous.modes;
  return { news, modes, votes: answer.votes ?? previous.votes, unavailable: { news: news === null, modes: modes === null } };
}

/** A failed call of the feed: what the page had stays, what it lacks is unavailable. */
export function failedFeed(previous: FeedState): FeedState {
  return { ...previous, unavailable: { news: previous.news === null, modes: previous.modes === null } };
}

/**
 * A mode tile's live state: undefined when there is nothing to say (no feed yet, no entry, or an
 * unknown `online`), null when offline, unknown when the feed failed or gave no count, else the
 * player count.
 */
export function modeLiveState(feed: FeedState, id: string): LivePlayers {
  if (feed.modes === null) return feed.unavailable?.modes ? UNKNOWN_PLAYERS : undefined;
  const entry = feed.modes.find((mode) => mode.id === id);
  if (!entry || entry.online === null) return undefined;
  if (!entry.online) return null;
  return entry.players ?? UNKNOWN_PLAYERS;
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

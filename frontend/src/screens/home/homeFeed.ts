// What the home screen reads of the network's live information.
import type { Manifest, Stored } from '../../bridge/records';
import { modeLiveState, pickOtherServers, type LivePlayers, type OnlineState, type OtherServer } from '../shared/feedModel';

/** A mode's live state: absent (undefined), offline (null), unknown or a player count. */
export function modePlayers(online: OnlineState, modeId: string): LivePlayers {
  return modeLiveState(online.feed, modeId);
}

/** The player's other servers shown under the modes grid, at most three. */
export function otherServers(online: OnlineState, stored: Stored | null, catalogue: Manifest | null): OtherServer[] {
  return pickOtherServers(catalogue, stored?.recentServers ?? [], online.favicons);
}

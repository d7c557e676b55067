// What the home screen reads of the network's live information. The bodies follow the site feed,
// the main server's status and the favicons as the online services fill them.
import type { Manifest, Stored } from '../../bridge/records';
import type { OnlineState } from './OnlineController';

export interface OtherServer {
  address: string;
  name: string;
  icon: string | null;
}

/** A mode's live state: absent (undefined), offline (null) or a player count. */
export function modePlayers(_online: OnlineState, _modeId: string): number | null | undefined {
  return undefined;
}

/** The player's other servers shown under the modes grid, at most three. */
export function otherServers(_online: OnlineState, _stored: Stored | null, _catalogue: Manifest | null): OtherServer[] {
  return [];
}

import type { Page } from '../page';
import type { OtherServer } from './homeFeed';

/** The quick-join buttons of the player's other servers, under the modes grid. */
export function OtherServersStrip(_props: {
  page: Page;
  servers: OtherServer[];
  busy: boolean;
  onPlayServer(address: string): void;
}) {
  return null;
}

import { StateHolder } from '../../logic/holder';
import type { ScreenContext, ScreenLifetime } from '../context';

// The network's live information: the site feed, the main server's status, the favicons of the
// player's other servers. Its state and polling grow with the online services.
export interface OnlineState {}

export class OnlineController extends StateHolder<OnlineState> implements ScreenLifetime {
  constructor(protected readonly context: ScreenContext) {
    super({});
  }

  stop(): void {
    this.halt();
  }
}

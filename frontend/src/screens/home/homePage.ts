import type { StateHolder } from '../../logic/holder';
import type { ShellController } from '../../logic/shell';
import type { OnlineState } from '../shared/feedModel';
import type { HomeController } from './HomeController';

/** What the home tab's views use of the page: the shell, the play state, the network's live information. */
export interface HomePage {
  shell: ShellController;
  home: HomeController;
  online: StateHolder<OnlineState>;
}

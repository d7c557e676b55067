import type { StorageUsage } from '../../bridge/records';
import { StateHolder } from '../../logic/holder';
import type { ScreenContext, ScreenLifetime } from '../context';

export interface SettingsState {
  /** The last `storage_usage` answer, fetched when the storage section is shown. */
  storage: StorageUsage | null;
}

/** The settings screen's own work; the settings themselves go through the shell's change action. */
export class SettingsController extends StateHolder<SettingsState> implements ScreenLifetime {
  constructor(private readonly context: ScreenContext) {
    super({ storage: null });
  }

  stop(): void {
    this.halt();
  }

  get shell() {
    return this.context.shell;
  }
}

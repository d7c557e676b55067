import type { StorageUsage } from '../../bridge/records';
import { StateHolder } from '../../logic/holder';
import type { ScreenContext, ScreenLifetime } from '../shared/context';
import { folderRefusal } from '../shared/folderRefusal';
import type { SectionId } from './settingsModel';

export interface SettingsState {
  /** The last `storage_usage` answer; it stays between visits until a new answer replaces it. */
  storage: StorageUsage | null;
}

/**
 * The settings screen's own work: the section shown (kept by the shell while other tabs are
 * shown), the storage figures and cleaning, the game folder. The settings themselves go through
 * the shell's change action.
 */
export class SettingsController extends StateHolder<SettingsState> implements ScreenLifetime {
  private shown = false;

  constructor(private readonly context: ScreenContext) {
    super({ storage: null });
  }

  enter(): void {
    this.shown = true;
    if (this.context.shell.state.settingsSection === 'storage') this.fetchStorage();
  }

  leave(): void {
    this.shown = false;
  }

  stop(): void {
    this.halt();
  }

  showSection(section: SectionId): void {
    this.context.shell.setSettingsSection(section);
    if (this.shown && section === 'storage') this.fetchStorage();
  }

  private fetchStorage(): Promise<void> {
    return this.context.deps.api.storageUsage().then(
      (storage) => this.set({ storage }),
      () => {},
    );
  }

  /** Frees what can be freed, then reads the figures again; failures keep the figures shown. */
  async cleanStorage(): Promise<void> {
    try {
      await this.context.deps.api.cleanStorage();
    } catch {
      return;
    }
    await this.fetchStorage();
  }

  openGameDir(): void {
    this.context.deps.api
      .openGameDir()
      .catch(() => this.context.shell.showError(folderRefusal('le dossier du jeu')));
  }
}

import type { PageFile } from '../../bridge/api';
import type { PersonalMod } from '../../bridge/records';
import { StateHolder } from '../../logic/holder';
import { errorText } from '../../logic/state';
import type { ScreenContext, ScreenLifetime } from '../shared/context';
import { ModrinthSearch } from './ModrinthSearch';
import { enabledList, toggledList, type ModsView } from './modsModel';

/** The mods screen's own state: the player's jars as `list_personal_mods` last answered them. */
export interface ModsState {
  personal: PersonalMod[];
}

/**
 * The mods screen's operations: the catalogue switches (a setting), the personal mods (the
 * personal-mod commands, each followed by a fresh listing) and the Modrinth commands. Failures go
 * to the shell's error alert, except those of an install from the search dialog, which shows them
 * under their hit.
 */
export class ModsController extends StateHolder<ModsState> implements ScreenLifetime {
  constructor(private readonly context: ScreenContext) {
    super({ personal: [] });
  }

  stop(): void {
    this.halt();
  }

  /** The list is read again each time the tab is entered. */
  enter(): void {
    void this.refetch();
  }

  private get api() {
    return this.context.deps.api;
  }

  private get shell() {
    return this.context.shell;
  }

  /** Reads the listing again; a failure keeps the shown list and goes to the error alert. */
  async refetch(): Promise<void> {
    try {
      this.set({ personal: await this.api.personalMods() });
    } catch (error) {
      this.shell.showError(error);
    }
  }

  setView(view: ModsView): void {
    this.shell.setModsView(view);
  }

  toggleCatalogue(id: string, on: boolean): void {
    const { catalogue, stored } = this.shell.state;
    if (!stored) return;
    const enabledMods = toggledList(enabledList(catalogue, stored.settings), id, on);
    this.shell.changeSettings({ enabledMods });
  }

  /** Shown at once; a failure is reported and the shown switch is left as the player set it. */
  async togglePersonal(id: string, enabled: boolean): Promise<void> {
    this.set({ personal: this.state.personal.map((mod) => (mod.id === id ? { ...mod, enabled } : mod)) });
    try {
      await this.api.setPersonalModEnabled(id, enabled);
    } catch (error) {
      this.shell.showError(error);
    }
  }

  async updatePersonal(id: string): Promise<void> {
    await this.thenRefetch(this.api.updatePersonalMod(id));
  }

  async removePersonal(id: string): Promise<void> {
    await this.thenRefetch(this.api.removePersonalMod(id));
  }

  private async thenRefetch(command: Promise<unknown>): Promise<void> {
    try {
      await command;
    } catch (error) {
      this.shell.showError(error);
      return;
    }
    await this.refetch();
  }

  /** Sends the files one after the other, reports every failure in one message, then lists again. */
  async addFiles(files: PageFile[]): Promise<void> {
    const failures: string[] = [];
    for (const file of files) {
      try {
        await this.api.addPersonalMod(file);
      } catch (error) {
        failures.push(errorText(error));
      }
    }
    if (failures.length > 0) this.shell.showError(failures.join(' '));
    await this.refetch();
  }

  /** An install's own failure rejects, for the dialog to show under its hit. */
  async install(projectId: string): Promise<void> {
    await this.api.installModrinthMod(projectId);
    await this.refetch();
  }

  /** A search dialog's state, made for each showing of the personal view. */
  newSearch(): ModrinthSearch {
    return new ModrinthSearch(
      {
        search: (query, offset) => this.api.searchModrinth(query, offset),
        install: (projectId) => this.install(projectId),
      },
      this.context.deps.clock,
    );
  }

  /** One function for the page's life: the project page loads again only when it changes. */
  readonly loadProject = (project: string) => this.api.modrinthProject(project);

  openLink(url: string): void {
    this.shell.openLink(url);
  }
}

import type { Unlisten } from '../bridge/events';
import type { DaredoveApi } from '../bridge/api';
import type { Profile, Settings, SkinListing, Stored } from '../bridge/records';
import type { PageWebview, PageWindow } from '../bridge/window';
import type { Clock } from './clock';
import { StateHolder } from './holder';
import { Subscriptions } from './subscriptions';
import {
  errorText,
  initialState,
  SETTINGS_SAVE_DELAY_MS,
  type ShellState,
  type Tab,
} from './state';

type HeldSession = { profile: Profile | null; failure: string | null };

export interface ShellDeps {
  api: DaredoveApi;
  listen<T>(event: string, handler: (payload: T) => void): Promise<Unlisten>;
  window: PageWindow;
  webview: PageWebview;
  openUrl(url: string): Promise<unknown>;
  /** Puts a text on the system clipboard. */
  writeClipboard(text: string): Promise<void>;
  clock: Clock;
  /** Puts the reduced-motion class on the document's root element, or takes it off. */
  setReducedMotion(on: boolean): void;
}

/**
 * The page's root logic: the boot sequence, the stages, the routing between tabs, the account
 * operations, the settings save and the error text. Each screen's own logic lives in its
 * controller beside its views (`src/screens/`); those read this one's state and ask it to route.
 */
export class ShellController extends StateHolder<ShellState> {
  private readonly subscriptions = new Subscriptions();
  private pendingSave: { handle: unknown } | null = null;
  private started = false;

  constructor(private readonly deps: ShellDeps) {
    super(initialState);
  }

  // ---- boot -------------------------------------------------------------------------------

  get hasStarted(): boolean {
    return this.started;
  }

  /** Runs the boot sequence once; later calls do nothing. */
  start(): Promise<void> {
    if (this.started) return Promise.resolve();
    this.started = true;
    const { api } = this.deps;

    const restored = api.restoreSession().then(
      (profile) => ({ profile, failure: null as string | null }),
      (error: unknown) => ({ profile: null as Profile | null, failure: errorText(error) }),
    );
    // The store does not depend on the session: both are read at once. The stage waits for both
    // once the player is onboarded; a first start waits for the store only.
    const stored = this.readStore();
    api.systemInfo().then((systemInfo) => this.set({ systemInfo }), () => {});
    void this.reloadCatalogue();
    api.listSkins().then((skins) => skins && this.set({ skins }), () => {});

    this.watchWindow();

    this.restored = restored;
    return this.settleBoot(restored, stored);
  }

  private restored: Promise<HeldSession> | null = null;

  private readStore(): Promise<Stored | { failure: string }> {
    return this.deps.api.getStored().then(
      (stored) => stored,
      (error: unknown) => ({ failure: errorText(error) }),
    );
  }

  private async settleBoot(restored: Promise<HeldSession>, read: Promise<Stored | { failure: string }>) {
    const first = await read;
    if ('failure' in first) {
      this.set({ bootError: first.failure });
      return;
    }
    // A first start shows its accounts step whatever the session's answer: the step does not
    // wait for it (on a new machine the keyring may take a while to start).
    if (!first.onboarded) {
      this.set({ stored: first, bootError: null, stage: 'onboarding-accounts' });
      this.applyLook(first.settings);
      await this.takeLateSession(await restored, first);
      return;
    }
    const held = await restored;
    // A restore that brought in an account (an older install's sign-in) made it active after the read.
    const stale = held.profile !== null && first.activeAccount === null;
    const stored = stale ? await this.readStore() : first;
    if ('failure' in stored) {
      this.set({ bootError: stored.failure });
      return;
    }
    const patch: Partial<ShellState> = { stored, profile: held.profile, bootError: null };
    if (!stored.onboarded) patch.stage = 'onboarding-accounts';
    else if (held.profile) patch.stage = 'app';
    else {
      patch.stage = 'signin';
      if (held.failure !== null) patch.login = { kind: 'error', message: held.failure };
    }
    this.set(patch);
    this.applyLook(stored.settings);
  }

  /**
   * The session's answer once the accounts step shows: its profile, unless an account operation
   * set one first; and the accounts the restore brought in (an older install's sign-in). A
   * failure is dropped, as on any first start.
   */
  private async takeLateSession(held: HeldSession, read: Stored): Promise<void> {
    if (held.profile === null) return;
    if (this.state.profile === null) this.set({ profile: held.profile });
    if (read.activeAccount !== null) return;
    const fresh = await this.readStore();
    const current = this.state.stored;
    if ('failure' in fresh || !current) return;
    // Only the accounts come from the new read: the page's settings may hold a change not saved yet.
    this.set({ stored: { ...current, accounts: fresh.accounts, activeAccount: fresh.activeAccount } });
  }

  /** Reads the store again after a failed read at start. */
  retryBoot(): Promise<void> {
    if (this.state.stage !== 'loading' || !this.restored) return Promise.resolve();
    this.set({ bootError: null });
    return this.settleBoot(this.restored, this.readStore());
  }

  /**
   * Asks for the catalogue: at start, when the player tries again and after a game has started, so
   * a home left empty by an outage fills in once the content server is back. A failure is the error
   * text; a success takes that text away.
   */
  reloadCatalogue(): Promise<void> {
    return this.deps.api.getCatalogue().then(
      (catalogue) => {
        const { error, catalogueFailure } = this.state;
        this.set({ catalogue, catalogueFailure: null, ...(error !== null && error === catalogueFailure ? { error: null } : {}) });
      },
      (error: unknown) => {
        const text = errorText(error);
        this.set({ error: text, catalogueFailure: text });
      },
    );
  }

  private watchWindow(): void {
    const { window } = this.deps;
    const refresh = () =>
      window.isMaximized().then(
        (maximized) => this.set({ maximized }),
        () => {},
      );
    void refresh();
    this.subscriptions.keep(window.onResized(() => void refresh()));
  }

  /** Releases the subscriptions and timers; answers that arrive later are dropped. */
  async stop(): Promise<void> {
    this.halt();
    if (this.pendingSave) this.deps.clock.clearTimeout(this.pendingSave.handle);
    this.pendingSave = null;
    await this.subscriptions.release();
  }

  // ---- look: zoom and reduced motion --------------------------------------------------------

  private applyLook(settings: Settings): void {
    this.deps.webview.setZoom(settings.scale / 100).catch(() => {});
    this.deps.setReducedMotion(settings.animations === 'reduced');
  }

  // ---- settings -----------------------------------------------------------------------------

  /** Merges a change into the page's settings at once and saves the whole object 300 ms after the last change. */
  changeSettings(change: Partial<Settings>): void {
    const stored = this.state.stored;
    if (!stored) return;
    const settings = { ...stored.settings, ...change };
    this.set({ stored: { ...stored, settings } });
    if ('scale' in change || 'animations' in change) this.applyLook(settings);

    const { clock, api } = this.deps;
    if (this.pendingSave) clock.clearTimeout(this.pendingSave.handle);
    const save = {
      handle: clock.setTimeout(() => {
        if (this.pendingSave === save) this.pendingSave = null;
        api.saveSettings(settings).catch((error: unknown) => this.set({ error: errorText(error) }));
      }, SETTINGS_SAVE_DELAY_MS),
    };
    this.pendingSave = save;
  }

  // ---- accounts -----------------------------------------------------------------------------

  async addAccount(): Promise<void> {
    const { api } = this.deps;
    // One browser sign-in at a time: while one waits, the page shows it and asks for no other.
    if (this.state.login.kind === 'waiting') return;
    this.set({ login: { kind: 'waiting' } });
    try {
      const profile = await api.login();
      const stored = await api.getStored();
      this.set({ stored, profile: this.state.profile ?? profile, login: { kind: 'idle' } });
    } catch (error) {
      this.set({ login: { kind: 'error', message: errorText(error) } });
    }
  }

  async makeMainAccount(uuid: string): Promise<void> {
    const { api } = this.deps;
    try {
      const profile = await api.useAccount(uuid);
      this.set({ profile });
      this.set({ stored: await api.getStored() });
    } catch (error) {
      this.set({ error: errorText(error) });
    }
  }

  async dropAccount(uuid: string): Promise<void> {
    const { api } = this.deps;
    try {
      const profile = await api.removeAccount(uuid);
      this.set({ profile });
      const stored = await api.getStored();
      const patch: Partial<ShellState> = { stored };
      if (profile === null && this.state.stage === 'app') patch.stage = 'signin';
      this.set(patch);
    } catch (error) {
      this.set({ error: errorText(error) });
    }
  }

  // ---- stages -------------------------------------------------------------------------------

  /** "Continuer" of the accounts screen. */
  async continueFromAccounts(): Promise<void> {
    const { stage } = this.state;
    if (stage === 'onboarding-accounts') {
      if ((this.state.stored?.accounts.length ?? 0) > 0) this.set({ stage: 'onboarding-done' });
      return;
    }
    if (stage !== 'signin') return;
    try {
      const profile = await this.deps.api.restoreSession();
      if (profile && this.state.stage === 'signin') this.set({ profile, stage: 'app' });
    } catch (error) {
      this.set({ login: { kind: 'error', message: errorText(error) } });
    }
  }

  /** "Retour" of the summary. */
  backToAccounts(): void {
    if (this.state.stage === 'onboarding-done') this.set({ stage: 'onboarding-accounts' });
  }

  /** "Commencer" of the summary: a failure keeps the summary, and pressing again tries again. */
  async startFromSummary(): Promise<void> {
    const { api } = this.deps;
    try {
      await api.finishOnboarding();
      const stored = await api.getStored();
      if (this.state.stage === 'onboarding-done') this.set({ stored, stage: 'app' });
    } catch {
      // The summary stays on screen.
    }
  }

  // ---- tabs and errors ----------------------------------------------------------------------

  setTab(tab: Tab): void {
    this.set({ tab });
  }

  /** The settings section shown; kept while other tabs are shown. */
  setSettingsSection(settingsSection: string): void {
    this.set({ settingsSection });
  }

  /** The mods screen's list shown; kept while other tabs are shown. */
  setModsView(modsView: 'catalogue' | 'personal'): void {
    this.set({ modsView });
  }

  manageAccounts(): void {
    this.set({ tab: 'settings', settingsSection: 'general' });
  }

  clearError(): void {
    this.set({ error: null });
  }

  /** Shows a failure's text in the error alert, in place of the one shown. */
  showError(error: unknown): void {
    this.set({ error: errorText(error) });
  }

  // ---- skins ----------------------------------------------------------------------------------

  /** The listing that `list_skins` answered, or the library with a renamed entry. */
  setSkinListing(skins: SkinListing): void {
    if (skins) this.set({ skins });
  }

  /** The profile answered by a skin change: the previews and the account head follow it. */
  skinApplied(profile: Profile): void {
    this.set({ profile });
  }

  /** Reads the store again, without waiting; a failure keeps the snapshot. */
  reloadStored(): void {
    this.deps.api.getStored().then((stored) => this.set({ stored }), () => {});
  }

  /**
   * Reads the system facts again, without waiting, after an install or a game: the Java runtime
   * it installed shows in the version picker and the settings. A failure keeps the facts shown.
   */
  reloadSystemInfo(): void {
    this.deps.api.systemInfo().then((systemInfo) => this.set({ systemInfo }), () => {});
  }

  openLink(url: string): void {
    this.deps.openUrl(url).catch(() => {});
  }

  // ---- window -------------------------------------------------------------------------------

  minimize(): void {
    this.deps.window.minimize().catch(() => {});
  }

  toggleMaximize(): void {
    this.deps.window.toggleMaximize().catch(() => {});
  }

  close(): void {
    this.deps.window.close().catch(() => {});
  }
}

import type { DaredoveApi } from '../bridge/api';
import type { Unlisten } from '../bridge/events';
import type { InstallProgress, Profile, Settings } from '../bridge/records';
import type { PageWebview, PageWindow } from '../bridge/window';
import type { Clock } from './clock';
import { SkinsController } from './skins';
import { copyTextOf, CRASH_LOG_ENTRIES, mergeConsole, type ConsoleState } from './console';
import {
  errorText,
  initialState,
  SETTINGS_SAVE_DELAY_MS,
  type ShellState,
  type Tab,
} from './state';

export interface ShellDeps {
  api: DaredoveApi;
  listen<T>(event: string, handler: (payload: T) => void): Promise<Unlisten>;
  window: PageWindow;
  webview: PageWebview;
  openUrl(url: string): Promise<unknown>;
  clock: Clock;
  /** Puts the reduced-motion class on the document's root element, or takes it off. */
  setReducedMotion(on: boolean): void;
}

type Listener = (state: ShellState) => void;

/**
 * Everything the page's root component does that is not drawing: the boot sequence, the stages,
 * the account operations, the settings save, the event handlers and the console mirror. Every
 * change replaces the state as a whole, so a view never sees a half-applied answer.
 */
export class ShellController {
  private current: ShellState = initialState;
  private readonly listeners = new Set<Listener>();
  private readonly unlistens: Promise<Unlisten | undefined>[] = [];
  private pendingSave: { handle: unknown } | null = null;
  private consolePoll: Promise<ConsoleState> | null = null;
  private started = false;
  private stopped = false;
  /** Counts game starts and exits, so that a start answered after its game ended stays ready. */
  private starts = 0;
  private lastExitAfterStart = -1;

  /** The skins screen's operations; its state is the shell state's `skins`. */
  readonly skins: SkinsController;

  constructor(private readonly deps: ShellDeps) {
    this.skins = new SkinsController({
      api: deps.api,
      profile: () => this.current.profile,
      profileChanged: async (profile) => {
        this.set({ profile });
        await this.deps.api.getStored().then((stored) => this.set({ stored }), () => {});
      },
      changed: (skins) => this.set({ skins }),
    });
  }

  get state(): ShellState {
    return this.current;
  }

  subscribe(listener: Listener): () => void {
    this.listeners.add(listener);
    return () => this.listeners.delete(listener);
  }

  private set(patch: Partial<ShellState>): void {
    if (this.stopped) return;
    this.current = { ...this.current, ...patch };
    for (const listener of this.listeners) listener(this.current);
  }

  // ---- boot -------------------------------------------------------------------------------

  /** Runs the boot sequence once; later calls do nothing. */
  start(): Promise<void> {
    if (this.started) return Promise.resolve();
    this.started = true;
    const { api } = this.deps;

    const restored = api.restoreSession().then(
      (profile) => ({ profile, failure: null as string | null }),
      (error: unknown) => ({ profile: null as Profile | null, failure: errorText(error) }),
    );
    api.systemInfo().then((systemInfo) => this.set({ systemInfo }), () => {});
    api.getCatalogue().then(
      (catalogue) => this.set({ catalogue }),
      (error: unknown) => this.set({ error: errorText(error) }),
    );
    void this.skins.refresh();

    this.watchWindow();
    this.subscribeEvents();

    return restored.then((held) => this.readStoreAtBoot(held));
  }

  private held: { profile: Profile | null; failure: string | null } | null = null;

  private async readStoreAtBoot(held: { profile: Profile | null; failure: string | null }) {
    this.held = held;
    let stored;
    try {
      stored = await this.deps.api.getStored();
    } catch (error) {
      this.set({ bootError: errorText(error) });
      return;
    }
    const onboarded = stored.onboarded;
    const patch: Partial<ShellState> = { stored, profile: held.profile, bootError: null };
    if (!onboarded) patch.stage = 'onboarding-accounts';
    else if (held.profile) patch.stage = 'app';
    else {
      patch.stage = 'signin';
      if (held.failure !== null) patch.login = { kind: 'error', message: held.failure };
    }
    this.set(patch);
    this.applyLook(stored.settings);
  }

  /** Reads the store again after a failed read at start. */
  retryBoot(): Promise<void> {
    if (this.current.stage !== 'loading' || !this.held) return Promise.resolve();
    this.set({ bootError: null });
    return this.readStoreAtBoot(this.held);
  }

  private watchWindow(): void {
    const { window } = this.deps;
    const refresh = () =>
      window.isMaximized().then(
        (maximized) => this.set({ maximized }),
        () => {},
      );
    void refresh();
    this.keep(window.onResized(() => void refresh()));
  }

  private subscribeEvents(): void {
    const { listen } = this.deps;
    this.keep(listen<InstallProgress>('install-progress', (progress) => this.onInstallProgress(progress)));
    this.keep(listen<number | null>('game-exited', (code) => void this.onGameExited(code)));
  }

  private keep(unlisten: Promise<Unlisten>): void {
    this.unlistens.push(unlisten.catch(() => undefined));
  }

  /** Releases the subscriptions and timers; answers that arrive later are dropped. */
  async stop(): Promise<void> {
    this.stopped = true;
    if (this.pendingSave) this.deps.clock.clearTimeout(this.pendingSave.handle);
    this.pendingSave = null;
    for (const unlisten of await Promise.all(this.unlistens)) {
      await unlisten?.().catch(() => {});
    }
  }

  // ---- look: zoom and reduced motion --------------------------------------------------------

  private applyLook(settings: Settings): void {
    this.deps.webview.setZoom(settings.scale / 100).catch(() => {});
    this.deps.setReducedMotion(settings.animations === 'reduced');
  }

  // ---- settings -----------------------------------------------------------------------------

  /** Merges a change into the page's settings at once and saves the whole object 300 ms after the last change. */
  changeSettings(change: Partial<Settings>): void {
    const stored = this.current.stored;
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
    this.set({ login: { kind: 'waiting' } });
    try {
      const profile = await api.login();
      const stored = await api.getStored();
      this.set({ stored, profile: this.current.profile ?? profile, login: { kind: 'idle' } });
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
      if (profile === null && this.current.stage === 'app') patch.stage = 'signin';
      this.set(patch);
    } catch (error) {
      this.set({ error: errorText(error) });
    }
  }

  // ---- stages -------------------------------------------------------------------------------

  /** "Continuer" of the accounts screen. */
  async continueFromAccounts(): Promise<void> {
    const { stage } = this.current;
    if (stage === 'onboarding-accounts') {
      if ((this.current.stored?.accounts.length ?? 0) > 0) this.set({ stage: 'onboarding-done' });
      return;
    }
    if (stage !== 'signin') return;
    try {
      const profile = await this.deps.api.restoreSession();
      if (profile && this.current.stage === 'signin') this.set({ profile, stage: 'app' });
    } catch (error) {
      this.set({ login: { kind: 'error', message: errorText(error) } });
    }
  }

  /** "Retour" of the summary. */
  backToAccounts(): void {
    if (this.current.stage === 'onboarding-done') this.set({ stage: 'onboarding-accounts' });
  }

  /** "Commencer" of the summary: a failure keeps the summary, and pressing again tries again. */
  async startFromSummary(): Promise<void> {
    const { api } = this.deps;
    try {
      await api.finishOnboarding();
      const stored = await api.getStored();
      if (this.current.stage === 'onboarding-done') this.set({ stored, stage: 'app' });
    } catch {
      // The summary stays on screen.
    }
  }

  // ---- tabs and errors ----------------------------------------------------------------------

  setTab(tab: Tab): void {
    this.set({ tab });
  }

  manageAccounts(): void {
    this.set({ tab: 'settings', settingsSection: 'general' });
  }

  clearError(): void {
    this.set({ error: null });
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

  // ---- game ---------------------------------------------------------------------------------

  /** Starts the game without a mode, with a mode, or on a recent server. */
  async play(target: { mode?: string | null; server?: string }): Promise<void> {
    if (this.current.play.kind !== 'ready') return;
    const { api } = this.deps;
    const start = ++this.starts;
    this.set({ play: { kind: 'installing' } });
    try {
      await (target.server !== undefined ? api.playServer(target.server) : api.play(target.mode ?? null));
      if (this.lastExitAfterStart < start) this.set({ play: { kind: 'running' } });
    } catch (error) {
      this.set({ play: { kind: 'ready', error: errorText(error) } });
    }
  }

  private onInstallProgress(progress: InstallProgress): void {
    this.set({ play: { kind: 'installing', progress } });
  }

  private async onGameExited(code: number | null): Promise<void> {
    this.lastExitAfterStart = this.starts;
    this.set({ play: { kind: 'ready' } });
    this.deps.api.getStored().then((stored) => this.set({ stored }), () => {});
    if (code === 0) return;
    const mirror = await this.pollConsole();
    this.set({
      crash: {
        code: typeof code === 'number' ? code : null,
        log: copyTextOf(mirror.entries.slice(-CRASH_LOG_ENTRIES)),
      },
    });
  }

  closeCrash(): void {
    this.set({ crash: null });
  }

  // ---- console ------------------------------------------------------------------------------

  /** Polls the back end's console; a poll asked while one is under way gets that poll's result. */
  pollConsole(): Promise<ConsoleState> {
    if (!this.consolePoll) {
      this.consolePoll = this.runConsolePoll().finally(() => {
        this.consolePoll = null;
      });
    }
    return this.consolePoll;
  }

  private async runConsolePoll(): Promise<ConsoleState> {
    const before = this.current.console;
    const last = before.entries.at(-1);
    let answer;
    try {
      answer = await this.deps.api.gameConsole(last ? last.id : 0);
    } catch {
      return this.current.console;
    }
    if (this.current.console !== before) return this.current.console;
    const next = mergeConsole(before, answer);
    if (next !== before) this.set({ console: next });
    return next;
  }

  async clearConsole(): Promise<void> {
    try {
      await this.deps.api.clearConsole();
    } catch {
      return;
    }
    const { session, running } = this.current.console;
    this.set({ console: { session, running, entries: [] } });
  }
}

import type { InstallProgress } from '../../bridge/records';
import { StateHolder } from '../../logic/holder';
import { errorText } from '../../logic/state';
import { Subscriptions } from '../../logic/subscriptions';
import type { ScreenContext, ScreenLifetime } from '../shared/context';
import type { CrashInfo } from '../shared/crash';

export type PlayState =
  | { kind: 'ready'; error?: string }
  | { kind: 'installing'; progress?: InstallProgress }
  | { kind: 'running' };

export interface HomeState {
  play: PlayState;
  crash: CrashInfo | null;
}

/** What a start joins: the main server, a mode's own host, or a recent server. */
export type PlayTarget = { mode?: string | null; server?: string };

/**
 * The play state of the whole page: the start routine behind every start control, the install
 * progress, the end of the game and the crash it may leave.
 */
export class HomeController extends StateHolder<HomeState> implements ScreenLifetime {
  private readonly subscriptions = new Subscriptions();
  /** Counts game starts and exits, so that a start answered after its game ended stays ready. */
  private starts = 0;
  private lastExitAfterStart = -1;

  /** `crashLog` reads the console's last lines, for the dialog of a game that failed. */
  constructor(
    private readonly context: ScreenContext,
    private readonly crashLog: () => Promise<string>,
  ) {
    super({ play: { kind: 'ready' }, crash: null });
  }

  start(): void {
    const { listen } = this.context.deps;
    this.subscriptions.keep(listen<InstallProgress>('install-progress', (progress) => this.onInstallProgress(progress)));
    this.subscriptions.keep(listen<number | null>('game-exited', (code) => void this.onGameExited(code)));
  }

  async stop(): Promise<void> {
    this.halt();
    await this.subscriptions.release();
  }

  /** Starts the game without a mode, with a mode, or on a recent server; only while ready. */
  async play(target: PlayTarget = {}): Promise<void> {
    if (this.state.play.kind !== 'ready') return;
    const { api } = this.context.deps;
    const { shell } = this.context;
    const start = ++this.starts;
    this.set({ play: { kind: 'installing' } });
    // Pressing play after an outage is a retry: the home fills in as soon as the catalogue comes.
    if (shell.state.catalogue === null) void shell.reloadCatalogue();
    try {
      await (target.server !== undefined ? api.playServer(target.server) : api.play(target.mode ?? null));
      // The launch fetched the catalogue afresh: show what it found.
      void shell.reloadCatalogue();
      if (this.lastExitAfterStart < start) this.set({ play: { kind: 'running' } });
    } catch (error) {
      this.set({ play: { kind: 'ready', error: errorText(error) } });
    }
    // An install may have come before the answer, whether the game started or not.
    shell.reloadSystemInfo();
  }

  private onInstallProgress(progress: InstallProgress): void {
    this.set({ play: { kind: 'installing', progress } });
  }

  private async onGameExited(code: number | null): Promise<void> {
    this.lastExitAfterStart = this.starts;
    this.set({ play: { kind: 'ready' } });
    this.context.shell.reloadStored();
    this.context.shell.reloadSystemInfo();
    if (code === 0) return;
    const log = await this.crashLog();
    this.set({ crash: { code: typeof code === 'number' ? code : null, log } });
  }

  closeCrash(): void {
    this.set({ crash: null });
  }

  /** "Relancer" of the crash dialog: the crash goes and the game starts again without a mode. */
  relaunch(): void {
    this.closeCrash();
    void this.play({});
  }
}

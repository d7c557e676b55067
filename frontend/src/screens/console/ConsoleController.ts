import { StateHolder } from '../../logic/holder';
import type { ScreenContext, ScreenLifetime } from '../shared/context';
import { folderRefusal } from '../shared/folderRefusal';
import { copyTextOf, CRASH_LOG_ENTRIES, emptiedConsole, initialConsole, mergeConsole, type ConsoleState } from './consoleMirror';

/**
 * The page's mirror of the game console: polled while the Console tab is shown and once after a
 * failed game. A poll asked while one is under way gets that poll's result.
 */
export const CONSOLE_POLL_MS = 500;

export class ConsoleController extends StateHolder<ConsoleState> implements ScreenLifetime {
  private poll: Promise<ConsoleState> | null = null;
  private ticker: { handle: unknown } | null = null;

  constructor(private readonly context: ScreenContext) {
    super(initialConsole);
  }

  /** The Console tab is shown: poll at once, then every 500 ms until it is left. */
  enter(): void {
    this.leave();
    const { clock } = this.context.deps;
    const ticker = { handle: null as unknown };
    const tick = () => {
      if (this.ticker !== ticker) return;
      void this.pollConsole();
      ticker.handle = clock.setTimeout(tick, CONSOLE_POLL_MS);
    };
    this.ticker = ticker;
    tick();
  }

  leave(): void {
    if (this.ticker) this.context.deps.clock.clearTimeout(this.ticker.handle);
    this.ticker = null;
  }

  pollConsole(): Promise<ConsoleState> {
    if (!this.poll) {
      this.poll = this.runPoll().finally(() => {
        this.poll = null;
      });
    }
    return this.poll;
  }

  private async runPoll(): Promise<ConsoleState> {
    const before = this.state;
    const last = before.entries.at(-1);
    let answer;
    try {
      answer = await this.context.deps.api.gameConsole(last ? last.id : 0);
    } catch {
      return this.state;
    }
    // A clear or another poll changed the list meanwhile: this answer no longer fits it.
    if (this.state !== before || !answer) return this.state;
    const next = mergeConsole(before, answer);
    if (next !== before) this.replace(next);
    return next;
  }

  /** The last lines of the game's output as copied text, for the crash dialog, after a fresh poll. */
  async crashLog(): Promise<string> {
    const mirror = await this.pollConsole();
    return copyTextOf(mirror.entries.slice(-CRASH_LOG_ENTRIES));
  }

  async clearConsole(): Promise<void> {
    try {
      await this.context.deps.api.clearConsole();
    } catch {
      return;
    }
    this.replace(emptiedConsole(this.state));
  }

  /** Copies a text to the clipboard; answers whether it got there (a refusal is not shown). */
  copyText(text: string): Promise<boolean> {
    return this.context.deps.writeClipboard(text).then(
      () => true,
      () => false,
    );
  }

  openLogs(): void {
    this.context.deps.api
      .openLogsDir()
      .catch(() => this.context.shell.showError(folderRefusal('le dossier des journaux')));
  }

  stop(): void {
    this.leave();
    this.halt();
  }
}

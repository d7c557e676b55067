import { StateHolder } from '../../logic/holder';
import type { ScreenContext, ScreenLifetime } from '../context';
import { initialConsole, mergeConsole, type ConsoleState } from './consoleMirror';

/**
 * The page's mirror of the game console: polled while the Console tab is shown and once after a
 * failed game. A poll asked while one is under way gets that poll's result.
 */
export class ConsoleController extends StateHolder<ConsoleState> implements ScreenLifetime {
  private poll: Promise<ConsoleState> | null = null;

  constructor(private readonly context: ScreenContext) {
    super(initialConsole);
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
    if (this.state !== before) return this.state;
    const next = mergeConsole(before, answer);
    if (next !== before) this.set(next);
    return next;
  }

  async clearConsole(): Promise<void> {
    try {
      await this.context.deps.api.clearConsole();
    } catch {
      return;
    }
    const { session, running } = this.state;
    this.set({ session, running, entries: [] });
  }

  /** Copies a text without confirmation; a refused clipboard is ignored. */
  copyText(text: string): void {
    this.context.deps.writeClipboard(text).catch(() => {});
  }

  openLogs(): void {
    this.context.deps.api.openLogsDir().catch(() => {});
  }

  stop(): void {
    this.halt();
  }
}

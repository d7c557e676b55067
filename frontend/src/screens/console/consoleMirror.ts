import type { ConsoleEntry, ConsoleSnapshot } from '../../bridge/records';

export const CONSOLE_ENTRIES_KEPT = 10_000;
export const CRASH_LOG_ENTRIES = 40;

export interface ConsoleState {
  session: number;
  running: boolean;
  entries: ConsoleEntry[];
}

export const initialConsole: ConsoleState = { session: -1, running: false, entries: [] };

/** Applies a `game_console` answer asked with the last entry id of `state`. */
export function mergeConsole(state: ConsoleState, answer: ConsoleSnapshot): ConsoleState {
  const newSession = answer.session !== state.session;
  if (!newSession && answer.entries.length === 0 && answer.running === state.running) return state;
  const entries = newSession ? answer.entries : [...state.entries, ...answer.entries];
  return {
    session: answer.session,
    running: answer.running,
    entries: entries.length > CONSOLE_ENTRIES_KEPT ? entries.slice(-CONSOLE_ENTRIES_KEPT) : entries,
  };
}

const LEVEL_TAGS: Record<ConsoleEntry['level'], string> = { info: 'INFO', warn: 'WARN', error: 'ERROR' };

const timeFormat = new Intl.DateTimeFormat('fr-FR', {
  hour: '2-digit',
  minute: '2-digit',
  second: '2-digit',
});

export function linePrefix(entry: ConsoleEntry): string {
  if (entry.time === null) return '';
  const tag = LEVEL_TAGS[entry.level] ?? String(entry.level).toUpperCase();
  const thread = entry.thread !== null ? `${entry.thread}/${tag}` : tag;
  const logger = entry.logger !== null ? ` (${entry.logger})` : '';
  return `[${timeFormat.format(new Date(entry.time))}] [${thread}]${logger}`;
}

export function copyText(entry: ConsoleEntry): string {
  const prefix = linePrefix(entry);
  const line = prefix === '' ? entry.message : `${prefix} ${entry.message}`;
  return entry.throwable !== null ? `${line}\n${entry.throwable}` : line;
}

export function copyTextOf(entries: ConsoleEntry[]): string {
  return entries.map(copyText).join('\n');
}

import type { ConsoleEntry, ConsoleSnapshot } from '../../bridge/records';

export const CONSOLE_ENTRIES_KEPT = 10_000;
/** The mirror's texts are bounded too, as the launcher's console is: 32 Mi characters. */
export const CONSOLE_TEXT_KEPT = 32 * 1024 * 1024;
/** What an entry counts against that bound besides its texts. */
const ENTRY_SHARE = 64;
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
  return { session: answer.session, running: answer.running, entries: newestKept(entries) };
}

function entrySize(entry: ConsoleEntry): number {
  return (
    ENTRY_SHARE +
    entry.message.length +
    (entry.thread?.length ?? 0) +
    (entry.logger?.length ?? 0) +
    (entry.throwable?.length ?? 0)
  );
}

/** The newest entries within both bounds, the oldest dropped first; the newest always stays. */
function newestKept(entries: ConsoleEntry[]): ConsoleEntry[] {
  let first = entries.length;
  let size = 0;
  while (first > 0 && entries.length - first < CONSOLE_ENTRIES_KEPT) {
    size += entrySize(entries[first - 1]);
    if (size > CONSOLE_TEXT_KEPT && first < entries.length) break;
    first -= 1;
  }
  return first === 0 ? entries : entries.slice(first);
}

const LEVEL_TAGS: Record<ConsoleEntry['level'], string> = { info: 'INFO', warn: 'WARN', error: 'ERROR' };

const twoDigits = (n: number) => (n < 10 ? `0${n}` : String(n));

/** The local time as French clocks show it, "14:03:07": a poll draws dozens of lines, and Intl's formatter is slow. */
function clockTime(time: number): string {
  const date = new Date(time);
  return `${twoDigits(date.getHours())}:${twoDigits(date.getMinutes())}:${twoDigits(date.getSeconds())}`;
}

export function linePrefix(entry: ConsoleEntry): string {
  if (entry.time === null) return '';
  const tag = LEVEL_TAGS[entry.level] ?? String(entry.level).toUpperCase();
  const thread = entry.thread !== null ? `${entry.thread}/${tag}` : tag;
  const logger = entry.logger !== null ? ` (${entry.logger})` : '';
  return `[${clockTime(entry.time)}] [${thread}]${logger}`;
}

export function copyText(entry: ConsoleEntry): string {
  const prefix = linePrefix(entry);
  const line = prefix === '' ? entry.message : `${prefix} ${entry.message}`;
  return entry.throwable !== null ? `${line}\n${entry.throwable}` : line;
}

export function copyTextOf(entries: ConsoleEntry[]): string {
  return entries.map(copyText).join('\n');
}

export type Level = ConsoleEntry['level'];

export const LEVELS: { level: Level; label: string }[] = [
  { level: 'info', label: 'Infos' },
  { level: 'warn', label: 'Avertissements' },
  { level: 'error', label: 'Erreurs' },
];

/** The entries of the levels shown whose message, logger, thread or throwable hold the search. */
export function filterEntries(entries: ConsoleEntry[], levels: ReadonlySet<Level>, search: string): ConsoleEntry[] {
  const needle = search.trim().toLowerCase();
  // Nothing filtered out: the list itself, which the log view lays out from what it knew of it.
  if (needle === '' && LEVELS.every(({ level }) => levels.has(level))) return entries;
  return entries.filter((entry) => {
    if (!levels.has(entry.level)) return false;
    if (needle === '') return true;
    return [entry.message, entry.logger, entry.thread, entry.throwable].some(
      (field) => field !== null && field.toLowerCase().includes(needle),
    );
  });
}

/** How many entries each level has, whatever the filters. */
export function levelCounts(entries: ConsoleEntry[]): Record<Level, number> {
  const counts: Record<Level, number> = { info: 0, warn: 0, error: 0 };
  for (const entry of entries) if (entry.level in counts) counts[entry.level] += 1;
  return counts;
}

/** Following stays on while the view is less than 24 px from its bottom. */
export function isNearBottom(view: { scrollHeight: number; scrollTop: number; clientHeight: number }): boolean {
  return view.scrollHeight - view.scrollTop - view.clientHeight < 24;
}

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
  /** What the entries count against the text bound, kept so that a poll weighs only what it brings. */
  size: number;
  /** How many entries each level has, the same object while a poll leaves them alone. */
  counts: Record<Level, number>;
}

const NO_COUNTS: Record<Level, number> = { info: 0, warn: 0, error: 0 };

export const initialConsole: ConsoleState = { session: -1, running: false, entries: [], size: 0, counts: NO_COUNTS };

/** The mirror emptied, as a clear leaves it. */
export function emptiedConsole({ session, running }: ConsoleState): ConsoleState {
  return { session, running, entries: [], size: 0, counts: NO_COUNTS };
}

/** Applies a `game_console` answer asked with the last entry id of `state`. */
export function mergeConsole(state: ConsoleState, answer: ConsoleSnapshot): ConsoleState {
  const newSession = answer.session !== state.session;
  if (!newSession && answer.entries.length === 0 && answer.running === state.running) return state;
  const held = newSession ? [] : state.entries;
  const added = answer.entries;
  const counts = { ...(newSession ? NO_COUNTS : state.counts) };
  let size = newSession ? 0 : state.size;
  for (const entry of added) {
    size += entrySize(entry);
    if (entry.level in counts) counts[entry.level] += 1;
  }
  // The oldest leave first while either bound is passed; the newest always stays.
  const count = held.length + added.length;
  let dropped = 0;
  while (count - dropped > 1 && (count - dropped > CONSOLE_ENTRIES_KEPT || size > CONSOLE_TEXT_KEPT)) {
    const oldest = dropped < held.length ? held[dropped] : added[dropped - held.length];
    size -= entrySize(oldest);
    if (oldest.level in counts) counts[oldest.level] -= 1;
    dropped += 1;
  }
  const entries = dropped >= held.length ? added.slice(dropped - held.length) : held.slice(dropped).concat(added);
  const same = !newSession && LEVELS.every(({ level }) => counts[level] === state.counts[level]);
  return { session: answer.session, running: answer.running, entries, size, counts: same ? state.counts : counts };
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

const LEVEL_TAGS: Record<ConsoleEntry['level'], string> = { info: 'INFO', warn: 'WARN', error: 'ERROR' };

const twoDigits = (n: number) => (n < 10 ? `0${n}` : String(n));

/** The local time as French clocks show it, "14:03:07": a poll draws dozens of lines, and Intl's formatter is slow. */
function clockTime(time: number): string {
  const date = new Date(time);
  return `${twoDigits(date.getHours())}:${twoDigits(date.getMinutes())}:${twoDigits(date.getSeconds())}`;
}

const levelTag = (entry: ConsoleEntry) => LEVEL_TAGS[entry.level] ?? String(entry.level).toUpperCase();

export function linePrefix(entry: ConsoleEntry): string {
  if (entry.time === null) return '';
  const tag = levelTag(entry);
  const thread = entry.thread !== null ? `${entry.thread}/${tag}` : tag;
  const logger = entry.logger !== null ? ` (${entry.logger})` : '';
  return `[${clockTime(entry.time)}] [${thread}]${logger}`;
}

/**
 * The length of `linePrefix(entry)` without writing it: the log guesses the height of every
 * entry it holds, 10,000 of them when it opens.
 */
export function linePrefixLength(entry: ConsoleEntry): number {
  if (entry.time === null) return 0;
  // "[14:03:07] [" and "]", the thread and its "/", the level, " (" and ")" around the logger.
  const thread = entry.thread !== null ? entry.thread.length + 1 : 0;
  const logger = entry.logger !== null ? entry.logger.length + 3 : 0;
  return 13 + thread + levelTag(entry).length + logger;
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

/** Following stays on while the view is less than this from its bottom. */
export const NEAR_BOTTOM_PX = 24;

export function isNearBottom(view: { scrollHeight: number; scrollTop: number; clientHeight: number }): boolean {
  return view.scrollHeight - view.scrollTop - view.clientHeight < NEAR_BOTTOM_PX;
}

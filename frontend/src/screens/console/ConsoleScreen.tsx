import { useCallback, useEffect, useMemo, useRef, useState } from 'preact/hooks';
import type { ConsoleEntry } from '../../bridge/records';
import { useHeld } from '../../ui/useHeld';
import { useShown } from '../shared/useShown';
import { ConsoleHeader } from './ConsoleHeader';
import { ConsoleLog } from './ConsoleLog';
import { copyTextOf, filterEntries, levelCounts, type Level } from './consoleMirror';
import { ConsoleToolbar } from './ConsoleToolbar';
import type { ConsoleController } from './ConsoleController';
import './console.css';

const ALL_LEVELS: Level[] = ['info', 'warn', 'error'];

/** The live game console: status, copy, clear, open logs, search and level filters, the log view. */
export function ConsoleScreen({ page }: { page: { console: ConsoleController } }) {
  useShown(page.console);
  const { entries, running } = useHeld(page.console);
  const [levels, setLevels] = useState<ReadonlySet<Level>>(() => new Set(ALL_LEVELS));
  const [search, setSearch] = useState('');
  const deferredSearch = useDeferred(search);
  const [following, setFollowing] = useState(true);

  // A poll redraws the screen: the filter and the counts run again only when what they read changed,
  // and the header and the toolbar, given the same props, are not drawn again.
  const shown = useMemo(() => filterEntries(entries, levels, deferredSearch), [entries, levels, deferredSearch]);
  const counts = useSameCounts(entries);
  const shownNow = useRef(shown);
  shownNow.current = shown;
  const shownText = useCallback(() => copyTextOf(shownNow.current), []);
  const onCleared = useCallback(() => setFollowing(true), []);

  const toggle = useCallback((level: Level) => {
    setLevels((levels) => {
      const next = new Set(levels);
      if (next.has(level)) next.delete(level);
      else next.add(level);
      return next;
    });
  }, []);

  return (
    <div class="screen console-screen">
      <ConsoleHeader
        console={page.console}
        running={running}
        hasEntries={entries.length > 0}
        hasShown={shown.length > 0}
        shownText={shownText}
        onCleared={onCleared}
      />
      <ConsoleToolbar
        search={search}
        onSearch={setSearch}
        levels={levels}
        counts={counts}
        onToggle={toggle}
      />
      <ConsoleLog shown={shown} empty={entries.length === 0} following={following} onFollowing={setFollowing} />
    </div>
  );
}

/** The count of lines of each level, the same object while the counts stay the same. */
function useSameCounts(entries: ConsoleEntry[]): Record<Level, number> {
  const last = useRef<Record<Level, number> | null>(null);
  return useMemo(() => {
    const counts = levelCounts(entries);
    const before = last.current;
    if (before && ALL_LEVELS.every((level) => before[level] === counts[level])) return before;
    last.current = counts;
    return counts;
  }, [entries]);
}

/** A copy of a value that follows it after the next paint, so typing stays responsive on long lists. */
function useDeferred<T>(value: T): T {
  const [deferred, setDeferred] = useState(value);
  useEffect(() => {
    const frame = requestAnimationFrame(() => setDeferred(value));
    return () => cancelAnimationFrame(frame);
  }, [value]);
  return deferred;
}

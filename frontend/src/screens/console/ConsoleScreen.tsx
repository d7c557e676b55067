import { useCallback, useEffect, useMemo, useRef, useState } from 'preact/hooks';
import { useHeld } from '../../ui/useHeld';
import { useShown } from '../shared/useShown';
import { ConsoleHeader } from './ConsoleHeader';
import { ConsoleLog } from './ConsoleLog';
import { copyTextOf, filterEntries, type Level } from './consoleMirror';
import { ConsoleToolbar } from './ConsoleToolbar';
import type { ConsoleController } from './ConsoleController';
import './console.css';

const ALL_LEVELS: Level[] = ['info', 'warn', 'error'];

/** The live game console: status, copy, clear, open logs, search and level filters, the log view. */
export function ConsoleScreen({ page }: { page: { console: ConsoleController } }) {
  useShown(page.console);
  const { entries, running, counts } = useHeld(page.console);
  const [levels, setLevels] = useState<ReadonlySet<Level>>(() => new Set(ALL_LEVELS));
  const [search, setSearch] = useState('');
  const deferredSearch = useDeferred(search);
  const [following, setFollowing] = useState(true);

  // A poll redraws the screen: the filter runs again only when what it reads changed, and the
  // header and the toolbar, given the same props (the mirror keeps its counts), are not drawn again.
  const shown = useMemo(() => filterEntries(entries, levels, deferredSearch), [entries, levels, deferredSearch]);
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

/** A copy of a value that follows it after the next paint, so typing stays responsive on long lists. */
function useDeferred<T>(value: T): T {
  const [deferred, setDeferred] = useState(value);
  useEffect(() => {
    const frame = requestAnimationFrame(() => setDeferred(value));
    return () => cancelAnimationFrame(frame);
  }, [value]);
  return deferred;
}

import { useEffect, useMemo, useState } from 'preact/hooks';
import { useHeld } from '../../ui/useHeld';
import { useShown } from '../shared/useShown';
import { ConsoleHeader } from './ConsoleHeader';
import { ConsoleLog } from './ConsoleLog';
import { filterEntries, levelCounts, type Level } from './consoleMirror';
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

  // A poll redraws the screen: the filter and the counts run again only when what they read changed.
  const shown = useMemo(() => filterEntries(entries, levels, deferredSearch), [entries, levels, deferredSearch]);
  const counts = useMemo(() => levelCounts(entries), [entries]);

  const toggle = (level: Level) => {
    const next = new Set(levels);
    if (next.has(level)) next.delete(level);
    else next.add(level);
    setLevels(next);
  };

  return (
    <div class="screen console-screen">
      <ConsoleHeader
        console={page.console}
        running={running}
        entries={entries}
        shown={shown}
        onCleared={() => setFollowing(true)}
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

import { ArrowDown } from 'lucide-preact';
import { useLayoutEffect, useRef } from 'preact/hooks';
import type { ConsoleEntry } from '../../bridge/records';
import { SecondaryButton } from '../../ui/buttons';
import { isNearBottom, linePrefix } from './consoleMirror';

interface ConsoleLogProps {
  shown: ConsoleEntry[];
  /** Whether there is any line at all, filtered out or not. */
  empty: boolean;
  /** Whether the view stays at its newest line. */
  following: boolean;
  onFollowing(following: boolean): void;
}

/** The log view: the lines the filters let through, kept at the newest while the reader follows. */
export function ConsoleLog({ shown, empty, following, onFollowing }: ConsoleLogProps) {
  const view = useRef<HTMLDivElement>(null);
  useLayoutEffect(() => {
    if (following && view.current) view.current.scrollTop = view.current.scrollHeight;
  }, [shown.length, following]);

  return (
    <div class="console-view-wrap">
      <div
        ref={view}
        role="log"
        aria-label="Sortie du jeu"
        tabIndex={0}
        class="console-view font-mono selectable"
        onScroll={(event) => onFollowing(isNearBottom(event.currentTarget))}
      >
        {shown.length === 0 ? (
          <p class="console-note">{empty ? "Rien pour l'instant." : 'Aucune ligne ne correspond aux filtres.'}</p>
        ) : (
          shown.map((entry) => <ConsoleLine key={entry.id} entry={entry} />)
        )}
      </div>
      {!following && shown.length > 0 && (
        <SecondaryButton class="console-latest" onClick={() => onFollowing(true)}>
          <ArrowDown size={16} /> Dernières lignes
        </SecondaryButton>
      )}
    </div>
  );
}

function ConsoleLine({ entry }: { entry: ConsoleEntry }) {
  const prefix = linePrefix(entry);
  return (
    <div class="console-line" data-level={entry.level}>
      {prefix !== '' && <span class="console-prefix">{prefix} </span>}
      {entry.message}
      {entry.throwable !== null && <div class="console-throwable">{entry.throwable}</div>}
    </div>
  );
}

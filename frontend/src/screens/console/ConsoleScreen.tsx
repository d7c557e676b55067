import { ArrowDown, Check, Copy, Eraser, FolderOpen, Search } from 'lucide-preact';
import { useEffect, useLayoutEffect, useRef, useState } from 'preact/hooks';
import type { ConsoleEntry } from '../../bridge/records';
import { SecondaryButton } from '../../ui/buttons';
import { useHeld } from '../../ui/useHeld';
import { useShown } from '../shared/useShown';
import {
  copyTextOf,
  filterEntries,
  isNearBottom,
  LEVELS,
  levelCounts,
  linePrefix,
  type Level,
} from './consoleMirror';
import type { ConsoleController } from './ConsoleController';
import './console.css';

const COPIED_MS = 1_500;
const ALL_LEVELS: Level[] = ['info', 'warn', 'error'];

/** The live game console: status, copy, clear, open logs, search and level filters, the log view. */
export function ConsoleScreen({ page }: { page: { console: ConsoleController } }) {
  useShown(page.console);
  const { entries, running } = useHeld(page.console);
  const [levels, setLevels] = useState<ReadonlySet<Level>>(() => new Set(ALL_LEVELS));
  const [search, setSearch] = useState('');
  const deferredSearch = useDeferred(search);
  const [following, setFollowing] = useState(true);
  const copied = useCopied();
  const view = useRef<HTMLDivElement>(null);

  const shown = filterEntries(entries, levels, deferredSearch);
  const counts = levelCounts(entries);

  useLayoutEffect(() => {
    if (following && view.current) view.current.scrollTop = view.current.scrollHeight;
  }, [shown.length, following]);

  const toggle = (level: Level) => {
    const next = new Set(levels);
    if (next.has(level)) next.delete(level);
    else next.add(level);
    setLevels(next);
  };

  return (
    <div class="screen console-screen">
      <header class="console-header">
        <div class="console-heading">
          <h1 class="font-display">Console</h1>
          <p class="console-status">
            {running ? (
              <>
                <span class="console-live-dot" /> Minecraft est lancé : sortie du jeu en direct.
              </>
            ) : entries.length > 0 ? (
              'Sortie de la dernière partie.'
            ) : (
              "La sortie du jeu s'affichera ici pendant la partie."
            )}
          </p>
        </div>
        <div class="console-actions">
          <SecondaryButton
            disabled={shown.length === 0}
            onClick={() => copied.run(page.console.copyText(copyTextOf(shown)))}
          >
            {copied.on ? <Check size={16} /> : <Copy size={16} />} {copied.on ? 'Copié' : 'Copier'}
          </SecondaryButton>
          <SecondaryButton
            disabled={entries.length === 0}
            onClick={() => {
              setFollowing(true);
              void page.console.clearConsole();
            }}
          >
            <Eraser size={16} /> Effacer
          </SecondaryButton>
          <SecondaryButton onClick={() => page.console.openLogs()}>
            <FolderOpen size={16} /> Ouvrir les journaux
          </SecondaryButton>
        </div>
      </header>
      <div class="console-toolbar">
        <label class="console-search">
          <Search size={16} class="muted-icon" />
          <span class="sr-only">Rechercher dans la console</span>
          <input
            type="search"
            class="selectable"
            placeholder="Rechercher (mod, erreur, fil…)"
            value={search}
            onInput={(event) => setSearch(event.currentTarget.value)}
          />
        </label>
        <div class="console-levels" role="group" aria-label="Niveaux affichés">
          {LEVELS.map(({ level, label }) => (
            <button
              key={level}
              type="button"
              class="level-toggle"
              data-level={level}
              aria-pressed={levels.has(level)}
              onClick={() => toggle(level)}
            >
              {label} <span class="font-pixel level-count">{counts[level]}</span>
            </button>
          ))}
        </div>
      </div>
      <div class="console-view-wrap">
        <div
          ref={view}
          role="log"
          aria-label="Sortie du jeu"
          tabIndex={0}
          class="console-view font-mono selectable"
          onScroll={(event) => setFollowing(isNearBottom(event.currentTarget))}
        >
          {shown.length === 0 ? (
            <p class="console-note">
              {entries.length === 0 ? "Rien pour l'instant." : 'Aucune ligne ne correspond aux filtres.'}
            </p>
          ) : (
            shown.map((entry) => <ConsoleLine key={entry.id} entry={entry} />)
          )}
        </div>
        {!following && shown.length > 0 && (
          <SecondaryButton class="console-latest" onClick={() => setFollowing(true)}>
            <ArrowDown size={16} /> Dernières lignes
          </SecondaryButton>
        )}
      </div>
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

/** A copy of a value that follows it after the next paint, so typing stays responsive on long lists. */
function useDeferred<T>(value: T): T {
  const [deferred, setDeferred] = useState(value);
  useEffect(() => {
    const frame = requestAnimationFrame(() => setDeferred(value));
    return () => cancelAnimationFrame(frame);
  }, [value]);
  return deferred;
}

/** "Copié" for 1.5 s after a copy that reached the clipboard. */
function useCopied() {
  const [on, setOn] = useState(false);
  const timer = useRef<ReturnType<typeof setTimeout>>();
  useEffect(() => () => clearTimeout(timer.current), []);
  return {
    on,
    run(copy: Promise<boolean>) {
      void copy.then((done) => {
        if (!done) return;
        setOn(true);
        clearTimeout(timer.current);
        timer.current = setTimeout(() => setOn(false), COPIED_MS);
      });
    },
  };
}

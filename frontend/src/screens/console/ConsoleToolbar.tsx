import { Search } from 'lucide-preact';
import { memo } from 'preact/compat';
import { LEVELS, type Level } from './consoleMirror';

interface ConsoleToolbarProps {
  search: string;
  onSearch(text: string): void;
  levels: ReadonlySet<Level>;
  counts: Record<Level, number>;
  onToggle(level: Level): void;
}

/** The console's search field and its level filters, each with its count of lines. */
export function ConsoleToolbar({ search, onSearch, levels, counts, onToggle }: ConsoleToolbarProps) {
  return (
    <div class="console-toolbar">
      <SearchField search={search} onSearch={onSearch} />
      <LevelToggles levels={levels} counts={counts} onToggle={onToggle} />
    </div>
  );
}

// Each part is drawn again only when what it shows changes: a poll changes the counts alone.
const SearchField = memo(function SearchField({ search, onSearch }: Pick<ConsoleToolbarProps, 'search' | 'onSearch'>) {
  return (
    <label class="console-search">
      <Search size={16} class="muted-icon" />
      <span class="sr-only">Rechercher dans la console</span>
      <input
        type="search"
        class="selectable"
        placeholder="Rechercher (mod, erreur, fil…)"
        value={search}
        onInput={(event) => onSearch(event.currentTarget.value)}
      />
    </label>
  );
});

const LevelToggles = memo(function LevelToggles({ levels, counts, onToggle }: Pick<ConsoleToolbarProps, 'levels' | 'counts' | 'onToggle'>) {
  return (
    <div class="console-levels" role="group" aria-label="Niveaux affichés">
      {LEVELS.map(({ level, label }) => (
        <button
          key={level}
          type="button"
          class="level-toggle"
          data-level={level}
          aria-pressed={levels.has(level)}
          onClick={() => onToggle(level)}
        >
          {label} <span class="font-pixel level-count">{counts[level]}</span>
        </button>
      ))}
    </div>
  );
});

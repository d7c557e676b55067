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

/** The console's search field and its level filters, each with its count of lines; drawn again when one changes. */
export const ConsoleToolbar = memo(function ConsoleToolbar({ search, onSearch, levels, counts, onToggle }: ConsoleToolbarProps) {
  return (
    <div class="console-toolbar">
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
    </div>
  );
});

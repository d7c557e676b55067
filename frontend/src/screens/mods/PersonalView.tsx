import { FilePlus, Search, ShieldAlert } from 'lucide-preact';
import { useEffect, useMemo, useRef, useState } from 'preact/hooks';
import type { PersonalMod } from '../../bridge/records';
import { SecondaryButton } from '../../ui/buttons';
import { PersonalCard } from './ModCards';
import type { ModrinthSearch } from './ModrinthSearch';
import { ModrinthSearchDialog } from './ModrinthSearchDialog';
import { countLine, droppedJars } from './modsModel';

export interface PersonalActions {
  onToggle(id: string, enabled: boolean): void;
  onUpdate(id: string): void;
  onRemove(id: string): void;
  onAddFiles(files: File[]): void;
}

/**
 * Dragging over the view is shown; the drop takes the files named "….jar". Entering and leaving
 * the view's children fire too, so the view counts them and is left when the count is back to 0.
 */
function useJarDrop(onAddFiles: (files: File[]) => void) {
  const [dragging, setDragging] = useState(false);
  const depth = useRef(0);
  const handlers = {
    onDragEnter: (event: DragEvent) => {
      event.preventDefault();
      depth.current += 1;
      setDragging(true);
    },
    onDragOver: (event: DragEvent) => {
      event.preventDefault();
      setDragging(true);
    },
    onDragLeave: () => {
      depth.current = Math.max(0, depth.current - 1);
      if (depth.current === 0) setDragging(false);
    },
    onDrop: (event: DragEvent) => {
      event.preventDefault();
      depth.current = 0;
      setDragging(false);
      const jars = droppedJars(Array.from(event.dataTransfer?.files ?? []));
      if (jars.length > 0) onAddFiles(jars);
    },
  };
  return { dragging, handlers };
}

export function PersonalView({ mods, mc, actions, newSearch, onOpen }: {
  mods: PersonalMod[];
  mc: string;
  actions: PersonalActions;
  /** The search dialog's state, kept while this view is on screen. */
  newSearch(): ModrinthSearch;
  onOpen(mod: PersonalMod): void;
}) {
  const { dragging, handlers } = useJarDrop(actions.onAddFiles);
  const [searching, setSearching] = useState(false);
  const search = useMemo(newSearch, []);
  useEffect(() => () => search.dispose(), [search]);
  const picker = useRef<HTMLInputElement>(null);
  const installed = useMemo(
    () => new Set(mods.map((mod) => mod.projectId).filter((id): id is string => id !== null)),
    [mods],
  );

  const onPicked = (event: Event) => {
    const input = event.currentTarget as HTMLInputElement;
    const files = Array.from(input.files ?? []);
    if (files.length > 0) actions.onAddFiles(files);
    input.value = '';
  };

  return (
    <div class={`mods-personal ${dragging ? 'dragging' : ''}`} {...handlers}>
      <div class="mods-warning tone-box">
        <ShieldAlert size={18} />
        <p>
          Ces mods viennent de toi{'\u00a0'}: ils ne sont pas vérifiés par l'équipe Brisel Games. Les mods de triche sont
          interdits sur le serveur et repérés par l'anticheat.
        </p>
      </div>
      <div class="mods-personal-bar">
        <p class="mods-count-line">{countLine(mods, mc)}</p>
        <div class="mods-personal-actions">
          <SecondaryButton onClick={() => setSearching(true)}>
            <Search size={16} />
            Rechercher un mod
          </SecondaryButton>
          <SecondaryButton onClick={() => picker.current?.click()}>
            <FilePlus size={16} />
            Ajouter des .jar
          </SecondaryButton>
          <input ref={picker} type="file" accept=".jar" multiple hidden onChange={onPicked} />
        </div>
      </div>
      {mods.length === 0 ? (
        <div class="mods-empty">
          <p class="mods-empty-title">Aucun mod personnel</p>
          <p class="mods-empty-hint">
            Recherche-les, glisse des fichiers .jar ici, ou importe-les depuis un autre launcher dans les paramètres.
          </p>
        </div>
      ) : (
        <div class="mods-personal-list">
          {mods.map((mod) => (
            <PersonalCard
              key={mod.id}
              mod={mod}
              mc={mc}
              onToggle={(enabled) => actions.onToggle(mod.id, enabled)}
              onUpdate={() => actions.onUpdate(mod.id)}
              onRemove={() => actions.onRemove(mod.id)}
              onOpen={mod.projectId !== null ? () => onOpen(mod) : undefined}
            />
          ))}
        </div>
      )}
      <ModrinthSearchDialog
        open={searching}
        onOpenChange={setSearching}
        minecraftVersion={mc}
        installed={installed}
        search={search}
      />
    </div>
  );
}

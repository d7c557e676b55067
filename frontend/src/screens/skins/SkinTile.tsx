import { Check, Pencil, Trash } from 'lucide-preact';
import { useEffect, useRef, useState } from 'preact/hooks';
import type { SkinEntry } from '../../bridge/records';
import { FlatSkin } from '../../ui/skins/FlatSkin';

interface SkinTileProps {
  skin: SkinEntry;
  active: boolean;
  onSelect(): void;
  onRename?(name: string): void;
  onRemove?(): void;
}

function NameField({ name, onDone }: { name: string; onDone(committed: string | null): void }) {
  const field = useRef<HTMLInputElement>(null);
  const finished = useRef(false);
  useEffect(() => {
    field.current?.focus();
    field.current?.select();
  }, []);
  const finish = (commit: boolean) => {
    if (finished.current) return;
    finished.current = true;
    onDone(commit ? (field.current?.value ?? '') : null);
  };
  return (
    <input
      ref={field}
      class="skin-name-field"
      value={name}
      maxLength={32}
      aria-label={`Nouveau nom pour ${name}`}
      onKeyDown={(event) => {
        if (event.key === 'Enter') finish(true);
        if (event.key === 'Escape') {
          event.stopPropagation();
          finish(false);
        }
      }}
      onBlur={() => finish(true)}
    />
  );
}

/** A skin of the lists: wears it on a click; saved skins can be renamed and removed. */
export function SkinTile({ skin, active, onSelect, onRename, onRemove }: SkinTileProps) {
  const [editing, setEditing] = useState(false);
  const withActions = Boolean(onRename && onRemove);
  const done = (typed: string | null) => {
    setEditing(false);
    const name = typed?.trim() ?? '';
    if (name && name !== skin.name) onRename?.(name);
  };
  return (
    <div class={`skin-tile ${active ? 'active' : ''}`}>
      <button type="button" class="skin-tile-button" aria-pressed={active} aria-label={skin.name} onClick={onSelect} />
      <div class="skin-tile-picture">
        <FlatSkin texture={skin.texture} model={skin.model} scale={4} class="skin-tile-figure" />
      </div>
      <div class={`skin-tile-name ${withActions ? 'with-actions' : ''}`}>
        {editing ? (
          <NameField name={skin.name} onDone={done} />
        ) : (
          <>
            <span class="skin-tile-label" title={skin.name}>
              {skin.name}
            </span>
            {withActions && (
              <>
                <button type="button" class="skin-tile-action" aria-label={`Renommer ${skin.name}`} title="Renommer" onClick={() => setEditing(true)}>
                  <Pencil size={13} />
                </button>
                <button type="button" class="skin-tile-action remove" aria-label={`Retirer ${skin.name}`} title="Retirer" onClick={onRemove}>
                  <Trash size={13} />
                </button>
              </>
            )}
          </>
        )}
      </div>
      {active && (
        <span class="skin-tile-badge" aria-hidden="true">
          <Check size={12} strokeWidth={3} />
        </span>
      )}
    </div>
  );
}

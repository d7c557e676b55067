import './skins.css';
import { MoveHorizontal, Pencil } from 'lucide-preact';
import { useState } from 'preact/hooks';
import type { SkinEntry } from '../../bridge/records';
import type { SkinStatus } from './SkinsController';
import type { SkinLook } from '../../logic/skinLook';
import { SecondaryButton } from '../../ui/buttons';
import { AddSkinTile } from './AddSkinTile';
import { SkinPreview3D } from '../../ui/skins/SkinPreview3D';
import { SkinTile } from './SkinTile';
import { WearSkinDialog } from './WearSkinDialog';

export interface SkinsViewProps {
  playerName: string;
  look: SkinLook;
  saved: SkinEntry[];
  defaults: SkinEntry[];
  activeId: string | null;
  onSelect(entry: SkinEntry): void;
  onAddFile(file: File): void;
  onRename(entry: SkinEntry, name: string): void;
  onRemove(entry: SkinEntry): void;
  onEdit(): void;
  status: SkinStatus;
  animateSkin: boolean;
}

/** The player's look in 3D, their saved skins and the game's default skins. */
export function SkinsView(props: SkinsViewProps) {
  const { status, activeId, onSelect } = props;
  const [asking, setAsking] = useState<SkinEntry | null>(null);
  const chooseDefault = (entry: SkinEntry) => {
    if (entry.id === activeId) onSelect(entry);
    else setAsking(entry);
  };
  return (
    <div class="skins-screen">
      <aside class="skins-stage">
        <span class="skins-name-tag">{props.playerName}</span>
        <div class="skins-figure">
          <span class="skins-shadow" aria-hidden="true" />
          <SkinPreview3D look={props.look} width={230} height={360} animate={props.animateSkin} />
        </div>
        <p class="skin-drag-hint">
          <MoveHorizontal size={14} />
          Glisse pour faire tourner
        </p>
        <SecondaryButton onClick={props.onEdit}>
          <Pencil size={16} />
          Modifier le skin
        </SecondaryButton>
      </aside>
      <div class="skins-lists">
        <h1 class="skins-heading font-display">Skins</h1>
        <p class="skins-intro">
          Le skin choisi s'applique à ton compte Minecraft{'\u00a0'}: les autres joueurs le voient sur Brisel Games comme
          sur tous les serveurs.
        </p>
        {status && (
          <p role={status.kind === 'error' ? 'alert' : 'status'} class={`skins-status ${status.kind}`}>
            {status.message}
          </p>
        )}
        <section aria-labelledby="skins-saved">
          <h2 id="skins-saved" class="skins-section-title">
            Mes skins
          </h2>
          <div class="skins-grid">
            <AddSkinTile onFile={props.onAddFile} />
            {props.saved.map((entry) => (
              <SkinTile
                key={entry.id}
                skin={entry}
                active={entry.id === activeId}
                onSelect={() => onSelect(entry)}
                onRename={(name) => props.onRename(entry, name)}
                onRemove={() => props.onRemove(entry)}
              />
            ))}
          </div>
        </section>
        {props.defaults.length > 0 && (
          <section aria-labelledby="skins-defaults">
            <h2 id="skins-defaults" class="skins-section-title">
              Skins par défaut
            </h2>
            <div class="skins-grid">
              {props.defaults.map((entry) => (
                <SkinTile key={entry.id} skin={entry} active={entry.id === activeId} onSelect={() => chooseDefault(entry)} />
              ))}
            </div>
          </section>
        )}
      </div>
      <WearSkinDialog
        skin={asking}
        onCancel={() => setAsking(null)}
        onConfirm={(entry) => {
          setAsking(null);
          onSelect(entry);
        }}
      />
    </div>
  );
}

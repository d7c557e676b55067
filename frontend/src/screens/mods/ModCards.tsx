import { RefreshCw, Trash2 } from 'lucide-preact';
import type { ComponentChildren } from 'preact';
import type { PersonalMod } from '../../bridge/records';
import { SecondaryButton } from '../../ui/buttons';
import { ImageSlot } from '../../ui/ImageSlot';
import { Switch } from '../../ui/Switch';
import { isLoadable, statusText, unavailableText, type CatalogueEntry, type StatusText } from './modsModel';

interface CardProps {
  name: string;
  /** Opens the mod's page; a card without one is a plain panel. */
  onOpen?: () => void;
  class?: string;
  children: ComponentChildren;
}

/**
 * A mod's panel. With a page the whole card is a button beneath its texts, which let clicks
 * through to it; only the card's switch and buttons take their own clicks.
 */
function ModCard({ name, onOpen, class: extra, children }: CardProps) {
  return (
    <div class={`mod-card ${onOpen ? 'opens' : ''} ${extra ?? ''}`}>
      {onOpen && <button type="button" class="mod-card-open" aria-label={`Ouvrir la page de ${name}`} onClick={onOpen} />}
      {children}
    </div>
  );
}

export function StatusLine({ status }: { status: StatusText }) {
  return <p class={`mod-status tone-${status.tone}`}>{status.text}</p>;
}

export function CatalogueCard({ entry, mc, onToggle, onOpen }: {
  entry: CatalogueEntry;
  mc: string;
  onToggle(on: boolean): void;
  onOpen(): void;
}) {
  const switchId = `mod-${entry.id}`;
  return (
    <ModCard name={entry.name} onOpen={onOpen} class={entry.available ? '' : 'unavailable'}>
      <ImageSlot url={entry.icon} />
      <div class="mod-card-texts">
        <label for={switchId} class="mod-card-name">
          {entry.name}
        </label>
        <p class="mod-card-description">{entry.available ? entry.description : unavailableText(mc)}</p>
        {entry.available && entry.version && <span class="mod-version font-pixel">{entry.version}</span>}
      </div>
      <Switch id={switchId} checked={entry.available && entry.enabled} disabled={!entry.available} onChange={onToggle} />
    </ModCard>
  );
}

export function UpdateButton({ onUpdate }: { onUpdate(): void }) {
  return (
    <SecondaryButton class="mod-button" onClick={onUpdate}>
      <RefreshCw size={14} />
      Mettre à jour
    </SecondaryButton>
  );
}

export function PersonalCard({ mod, mc, onToggle, onUpdate, onRemove, onOpen }: {
  mod: PersonalMod;
  mc: string;
  onToggle(enabled: boolean): void;
  onUpdate(): void;
  onRemove(): void;
  onOpen?: () => void;
}) {
  const loadable = isLoadable(mod);
  const status = statusText(mod.status, mc);
  const switchId = `personal-${mod.id}`;
  return (
    <ModCard name={mod.name} onOpen={onOpen} class={loadable ? '' : 'not-loadable'}>
      <Switch id={switchId} checked={mod.enabled && loadable} disabled={!loadable} onChange={onToggle} />
      <div class="mod-card-texts">
        <p class="mod-card-title">
          <label for={switchId} class={`mod-card-name ${loadable ? '' : 'muted'}`}>
            {mod.name}
          </label>
          {mod.version && <span class="mod-version font-pixel">{mod.version}</span>}
        </p>
        {status && <StatusLine status={status} />}
        <p class="mod-card-file">{mod.source ?? mod.filename}</p>
      </div>
      {mod.status.kind === 'update' && <UpdateButton onUpdate={onUpdate} />}
      <button type="button" class="mod-remove" aria-label={`Retirer ${mod.name}`} title="Retirer" onClick={onRemove}>
        <Trash2 size={16} />
      </button>
    </ModCard>
  );
}

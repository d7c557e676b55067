import { Check, Download, LoaderCircle, Search } from 'lucide-preact';
import { useEffect, useRef } from 'preact/hooks';
import { PrimaryButton, SecondaryButton } from '../../ui/buttons';
import { Dialog } from '../../ui/Dialog';
import { ImageSlot } from '../../ui/ImageSlot';
import { useHeld } from '../../ui/useHeld';
import { foundNothing, listedHits, offersMore, type ModrinthSearch, type SearchHit } from './ModrinthSearch';
import { compactNumber } from './modsModel';

export function Spinner({ size = 16 }: { size?: number }) {
  return <LoaderCircle size={size} class="animate-spin" aria-hidden="true" />;
}

function HitRow({ hit, installed, installing, error, onInstall }: {
  hit: SearchHit;
  installed: boolean;
  installing: boolean;
  error: string | undefined;
  onInstall(): void;
}) {
  return (
    <li class="search-hit">
      <ImageSlot url={hit.iconUrl} />
      <div class="search-hit-texts">
        <p class="search-hit-head">
          <span class="search-hit-title">{hit.title}</span>
          <span class="search-hit-author">par {hit.author}</span>
        </p>
        <p class="search-hit-description">{hit.description}</p>
        <p class="search-hit-downloads">
          <Download size={12} />
          {compactNumber(hit.downloads)} téléchargements
        </p>
        {error !== undefined && <p class="search-hit-error">{error}</p>}
      </div>
      {installed ? (
        <span class="search-hit-installed">
          <Check size={16} />
          Installé
        </span>
      ) : (
        <PrimaryButton aria-label={`Installer ${hit.title}`} disabled={installing} onClick={onInstall}>
          {installing ? (
            <>
              <Spinner />
              Installation…
            </>
          ) : (
            'Installer'
          )}
        </PrimaryButton>
      )}
    </li>
  );
}

export function ModrinthSearchDialog({ open, onOpenChange, minecraftVersion, installed, search }: {
  open: boolean;
  onOpenChange(open: boolean): void;
  minecraftVersion: string;
  installed: ReadonlySet<string>;
  search: ModrinthSearch;
}) {
  const state = useHeld(search);
  const field = useRef<HTMLInputElement>(null);
  useEffect(() => search.setOpen(open), [open, search]);
  const hits = listedHits(state.result);
  const failure = state.result && 'error' in state.result ? state.result.error : null;

  return (
    <Dialog
      open={open}
      onClose={() => onOpenChange(false)}
      framed
      class="search-dialog"
      initialFocus={field}
      title="Rechercher un mod"
      description={
        <>
          <p class="search-dialog-line">
            Mods Fabric pour Minecraft {minecraftVersion}, non vérifiés par l'équipe Brisel Games. Les mods de triche sont
            interdits sur le serveur.
          </p>
          <label class="search-field">
            <Search size={16} aria-hidden="true" />
            <span class="sr-only">Rechercher un mod</span>
            <input
              ref={field}
              type="search"
              class="selectable"
              placeholder="Minimap, zoom, HUD…"
              value={state.query}
              onInput={(event) => search.setQuery(event.currentTarget.value)}
              // Escape closes the dialog and keeps the query, rather than clearing the field.
              onKeyDown={(event) => event.key === 'Escape' && event.preventDefault()}
            />
          </label>
        </>
      }
    >
      <div class="search-body" aria-busy={state.loading}>
        {failure !== null ? (
          <p class="search-failure">{failure}</p>
        ) : foundNothing(state) ? (
          <p class="search-empty">Aucun mod trouvé pour Minecraft {minecraftVersion}.</p>
        ) : (
          <ul class="search-hits">
            {hits.map((hit, index) => (
              <HitRow
                key={`${index}:${hit.projectId}`}
                hit={hit}
                installed={installed.has(hit.projectId)}
                installing={state.installing.has(hit.projectId)}
                error={state.installErrors.get(hit.projectId)}
                onInstall={() => void search.install(hit.projectId)}
              />
            ))}
          </ul>
        )}
        {state.loading && (
          <p class="search-loading">
            <Spinner />
            Recherche…
          </p>
        )}
        {offersMore(state) && (
          <SecondaryButton class="search-more" onClick={() => search.more()}>
            Voir plus
          </SecondaryButton>
        )}
      </div>
    </Dialog>
  );
}

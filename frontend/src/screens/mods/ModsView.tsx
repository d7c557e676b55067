import './mods.css';
import { useEffect, useRef, useState } from 'preact/hooks';
import type { PersonalMod, ProjectPage } from '../../bridge/records';
import { CatalogueView } from './CatalogueView';
import type { ModrinthSearch } from './ModrinthSearch';
import { CataloguePage, PersonalPage } from './ModPages';
import { catalogueCount, personalCount, type CatalogueEntry, type ModsView as ViewId } from './modsModel';
import { PersonalView, type PersonalActions } from './PersonalView';
import { arrowsChoose } from '../../ui/rovingFocus';

/** The open mod page: a catalogue mod by id, or a personal mod by file name and project. */
export type OpenPage = { list: 'catalogue'; id: string } | { list: 'personal'; id: string; project: string };

export interface ModsViewProps {
  view: ViewId;
  onView(view: ViewId): void;
  mods: CatalogueEntry[];
  personal: PersonalMod[];
  minecraftVersion: string;
  onToggle(id: string, on: boolean): void;
  personalActions: PersonalActions;
  newSearch(): ModrinthSearch;
  loadProject(project: string): Promise<ProjectPage | null>;
  onOpenLink(url: string): void;
  defaultOpen?: OpenPage;
}

/**
 * The personal mod an open page shows. After an update that renamed the jar the mod has a new
 * file name: the page follows it by its project.
 */
function openPersonal(personal: PersonalMod[], open: OpenPage & { list: 'personal' }) {
  const mod = personal.find((entry) => entry.id === open.id) ?? personal.find((entry) => entry.projectId === open.project);
  return mod && mod.projectId !== null ? { ...mod, projectId: mod.projectId } : undefined;
}

function Tab({ label, count, selected, onSelect }: { label: string; count: number; selected: boolean; onSelect(): void }) {
  return (
    <button
      type="button"
      role="tab"
      aria-selected={selected}
      tabIndex={selected ? 0 : -1}
      class="segmented-option mods-tab"
      onClick={onSelect}
    >
      {label}
      <span class="mods-tab-badge font-pixel">{count}</span>
    </button>
  );
}

export function ModsView(props: ModsViewProps) {
  const [open, setOpen] = useState<OpenPage | null>(props.defaultOpen ?? null);
  const area = useRef<HTMLDivElement>(null);
  useEffect(() => {
    if (area.current) area.current.scrollTop = 0;
  }, [open]);

  const mc = props.minecraftVersion;
  const operations = { load: props.loadProject, onBack: () => setOpen(null), onOpenLink: props.onOpenLink };
  const catalogueEntry = open?.list === 'catalogue' ? props.mods.find((entry) => entry.id === open.id) : undefined;
  const personalMod = open?.list === 'personal' ? openPersonal(props.personal, open) : undefined;
  // A page whose mod has left its list closes, back to the list.
  useEffect(() => {
    if (open && !catalogueEntry && !personalMod) setOpen(null);
  }, [open, catalogueEntry, personalMod]);

  let content;
  if (catalogueEntry) {
    content = <CataloguePage key={catalogueEntry.id} entry={catalogueEntry} mc={mc} onToggle={props.onToggle} {...operations} />;
  } else if (personalMod) {
    content = <PersonalPage key={personalMod.projectId} mod={personalMod} mc={mc} actions={props.personalActions} {...operations} />;
  } else {
    content = (
      <>
        <header class="mods-header">
          <h1 class="mods-title font-display">Mods</h1>
          <p class="mods-subtitle">Ils s'appliquent au prochain lancement.</p>
        </header>
        <div role="tablist" aria-label="Mods" class="segmented mods-tabs" onKeyDown={arrowsChoose('tab')}>
          <Tab
            label="Catalogue Brisel"
            count={catalogueCount(props.mods)}
            selected={props.view === 'catalogue'}
            onSelect={() => props.onView('catalogue')}
          />
          <Tab
            label="Mes mods"
            count={personalCount(props.personal)}
            selected={props.view === 'personal'}
            onSelect={() => props.onView('personal')}
          />
        </div>
        {props.view === 'catalogue' ? (
          <CatalogueView mods={props.mods} mc={mc} onToggle={props.onToggle} onOpen={(id) => setOpen({ list: 'catalogue', id })} />
        ) : (
          <PersonalView
            mods={props.personal}
            mc={mc}
            actions={props.personalActions}
            newSearch={props.newSearch}
            onOpen={(mod) => mod.projectId !== null && setOpen({ list: 'personal', id: mod.id, project: mod.projectId })}
          />
        )}
      </>
    );
  }
  return (
    <div ref={area} class="screen mods-screen">
      {content}
    </div>
  );
}

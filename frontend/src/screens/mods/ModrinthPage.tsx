import { ArrowLeft, Download, ExternalLink, RotateCcw } from 'lucide-preact';
import type { ComponentChildren } from 'preact';
import { useEffect, useState } from 'preact/hooks';
import type { ProjectPage } from '../../bridge/records';
import { errorText } from '../../logic/state';
import { MODRINTH_SITE } from '../../logic/webAddresses';
import { SecondaryButton } from '../../ui/buttons';
import { ImageSlot } from '../../ui/ImageSlot';
import { ProjectDescription } from './ProjectDescription';
import { ProjectGallery } from './ProjectGallery';
import { Spinner } from './ModrinthSearchDialog';
import { compactNumber, licenceText, longDateText } from './modsModel';

export type PageLoad =
  | { kind: 'loading' }
  | { kind: 'ready'; page: ProjectPage }
  | { kind: 'missing' }
  | { kind: 'error'; message: string };

export interface ModrinthPageProps {
  project: string;
  name: string;
  icon: string | null;
  version: string | null;
  /** Shown in place of the loaded description when given, even empty. */
  summary?: string;
  notice?: ComponentChildren;
  actions?: ComponentChildren;
  /** Null: Modrinth has no such project. */
  load(project: string): Promise<ProjectPage | null>;
  onBack(): void;
  onOpenLink(url: string): void;
}

/** Loads the page on each change of project or retry; an answer for an earlier load is dropped. */
function useProjectPage(project: string, load: (project: string) => Promise<ProjectPage | null>, retries: number): PageLoad {
  const [state, setState] = useState<PageLoad>({ kind: 'loading' });
  useEffect(() => {
    let current = true;
    setState({ kind: 'loading' });
    load(project).then(
      (page) => current && setState(page ? { kind: 'ready', page } : { kind: 'missing' }),
      (error: unknown) => current && setState({ kind: 'error', message: errorText(error) }),
    );
    return () => {
      current = false;
    };
  }, [project, load, retries]);
  return state;
}

function SidePanel({ page, version, onOpenLink }: { page: ProjectPage; version: string | null; onOpenLink(url: string): void }) {
  const licence = licenceText(page.license);
  const links: [string, string | null][] = [
    ['Page Modrinth', `${MODRINTH_SITE}mod/${page.slug}`],
    ['Code source', page.sourceUrl],
    ['Signaler un bug', page.issuesUrl],
    ['Wiki', page.wikiUrl],
    ['Discord', page.discordUrl],
  ];
  return (
    <aside class="project-side">
      <dl class="project-facts">
        {version && <Fact label="Version installée" value={version} />}
        {licence !== '' && <Fact label="Licence" value={licence} />}
        <Fact label="Mis à jour" value={longDateText(page.updated)} />
      </dl>
      <div class="project-links">
        {links.map(
          ([label, url]) =>
            url && (
              <SecondaryButton key={label} class="project-link" onClick={() => onOpenLink(url)}>
                <ExternalLink size={14} />
                {label}
              </SecondaryButton>
            ),
        )}
      </div>
    </aside>
  );
}

function Fact({ label, value }: { label: string; value: string }) {
  return (
    <div class="project-fact">
      <dt>{label}</dt>
      <dd>{value}</dd>
    </div>
  );
}

/** One Modrinth project: pictures, description, licence and links, with its caller's actions. */
export function ModrinthPage(props: ModrinthPageProps) {
  const [retries, setRetries] = useState(0);
  const state = useProjectPage(props.project, props.load, retries);
  const page = state.kind === 'ready' ? state.page : null;
  const summary = props.summary !== undefined ? props.summary : (page?.description ?? '');

  return (
    <div class="project-page">
      <button type="button" class="project-back" onClick={props.onBack}>
        <ArrowLeft size={16} />
        Mods
      </button>
      <header class="project-header">
        <ImageSlot key={page?.iconUrl ?? props.icon ?? ''} url={page?.iconUrl ?? props.icon} size={64} radius={8} />
        <div class="project-heading">
          <h1 class="project-name font-display">{props.name}</h1>
          <p class="project-meta">
            {page?.author && <span>par {page.author}</span>}
            {page && (
              <span class="project-downloads">
                <Download size={12} />
                {compactNumber(page.downloads)} téléchargements
              </span>
            )}
            {props.version && <span class="font-pixel project-version">{props.version}</span>}
          </p>
        </div>
        {props.actions && <div class="project-actions">{props.actions}</div>}
      </header>
      {props.notice}
      {summary !== '' && <p class="project-summary">{summary}</p>}
      <div class="project-columns">
        <div class="project-main">
          <section class="project-images" aria-label="Images" aria-busy={state.kind === 'loading'}>
            {state.kind === 'loading' && (
              <div class="project-box">
                <Spinner />
                <p>Chargement de la page Modrinth…</p>
              </div>
            )}
            {state.kind === 'missing' && (
              <div class="project-box">
                <p>Ce mod n'a pas de page Modrinth.</p>
              </div>
            )}
            {state.kind === 'error' && (
              <div class="project-box failed">
                <p>Impossible de charger la page Modrinth de ce mod{'\u00a0'}: {state.message}</p>
                <SecondaryButton onClick={() => setRetries((count) => count + 1)}>
                  <RotateCcw size={14} />
                  Réessayer
                </SecondaryButton>
              </div>
            )}
            {page && page.gallery.length > 0 && <ProjectGallery pictures={page.gallery} />}
          </section>
          {page && page.descriptionHtml !== '' && (
            <section class="project-description-section" aria-labelledby="mod-description">
              <h2 id="mod-description" class="project-section-title">
                Description
              </h2>
              <ProjectDescription html={page.descriptionHtml} onOpenLink={props.onOpenLink} />
            </section>
          )}
        </div>
        <div class="project-side-column">{page && <SidePanel page={page} version={props.version} onOpenLink={props.onOpenLink} />}</div>
      </div>
    </div>
  );
}

import { Trash2 } from 'lucide-preact';
import type { PersonalMod, ProjectPage } from '../../bridge/records';
import { SecondaryButton } from '../../ui/buttons';
import { Switch } from '../../ui/Switch';
import { UpdateButton } from './ModCards';
import { ModrinthPage } from './ModrinthPage';
import { isLoadable, statusText, unavailableText, type CatalogueEntry, type StatusText } from './modsModel';
import type { PersonalActions } from './PersonalView';

interface PageOperations {
  load(project: string): Promise<ProjectPage | null>;
  onBack(): void;
  onOpenLink(url: string): void;
}

function PageSwitch({ id, on, disabled, onChange }: { id: string; on: boolean; disabled: boolean; onChange(on: boolean): void }) {
  const switchId = `page-${id}`;
  return (
    <span class="page-switch">
      <label for={switchId}>{on ? 'Activé' : 'Désactivé'}</label>
      <Switch id={switchId} checked={on} disabled={disabled} onChange={onChange} />
    </span>
  );
}

function Notice({ status }: { status: StatusText }) {
  return <p class={`mod-notice tone-box tone-${status.tone}`}>{status.text}</p>;
}

export function CataloguePage({ entry, mc, onToggle, ...operations }: PageOperations & {
  entry: CatalogueEntry;
  mc: string;
  onToggle(id: string, on: boolean): void;
}) {
  return (
    <ModrinthPage
      {...operations}
      project={entry.id}
      name={entry.name}
      icon={entry.icon}
      version={entry.available ? entry.version : null}
      summary={entry.description}
      notice={!entry.available && <Notice status={{ text: unavailableText(mc), tone: 'error' }} />}
      actions={
        <PageSwitch
          id={entry.id}
          on={entry.available && entry.enabled}
          disabled={!entry.available}
          onChange={(on) => onToggle(entry.id, on)}
        />
      }
    />
  );
}

export function PersonalPage({ mod, mc, actions, ...operations }: PageOperations & {
  mod: PersonalMod & { projectId: string };
  mc: string;
  actions: PersonalActions;
}) {
  const loadable = isLoadable(mod);
  const status = statusText(mod.status, mc);
  return (
    <ModrinthPage
      {...operations}
      project={mod.projectId}
      name={mod.name}
      icon={null}
      version={mod.version}
      notice={status && <Notice status={status} />}
      actions={
        <>
          {mod.status.kind === 'update' && <UpdateButton onUpdate={() => actions.onUpdate(mod.id)} />}
          <SecondaryButton
            class="page-remove"
            onClick={() => {
              actions.onRemove(mod.id);
              operations.onBack();
            }}
          >
            <Trash2 size={14} />
            Retirer
          </SecondaryButton>
          <PageSwitch
            id={mod.id}
            on={mod.enabled && loadable}
            disabled={!loadable}
            onChange={(enabled) => actions.onToggle(mod.id, enabled)}
          />
        </>
      }
    />
  );
}

import { useMemo } from 'preact/hooks';
import type { ShellController } from '../../logic/shell';
import { useHeld } from '../../ui/useHeld';
import { useShown } from '../shared/useShown';
import type { ModsController } from './ModsController';
import { catalogueEntries } from './modsModel';
import { ModsView } from './ModsView';

/** The Mods tab: the catalogue's mods and the player's own, with the Modrinth browser. */
export function ModsScreen({ page }: { page: { shell: ShellController; mods: ModsController } }) {
  useShown(page.mods);
  const { catalogue, stored, modsView } = useHeld(page.shell);
  const { personal } = useHeld(page.mods);
  const controller = page.mods;
  const mods = useMemo(() => (stored ? catalogueEntries(catalogue, stored.settings) : []), [catalogue, stored]);
  const personalActions = useMemo(
    () => ({
      onToggle: (id: string, enabled: boolean) => void controller.togglePersonal(id, enabled),
      onUpdate: (id: string) => void controller.updatePersonal(id),
      onRemove: (id: string) => void controller.removePersonal(id),
      onAddFiles: (files: File[]) => void controller.addFiles(files),
    }),
    [controller],
  );
  return (
    <ModsView
      view={modsView}
      onView={(view) => controller.setView(view)}
      mods={mods}
      personal={personal}
      minecraftVersion={catalogue?.minecraft.version ?? ''}
      onToggle={(id, on) => controller.toggleCatalogue(id, on)}
      personalActions={personalActions}
      newSearch={() => controller.newSearch()}
      loadProject={controller.loadProject}
      onOpenLink={(url) => controller.openLink(url)}
    />
  );
}

import { skinAnimated } from '../../logic/derive';
import type { ShellController } from '../../logic/shell';
import { currentLook } from '../../logic/skinLook';
import { useHeld } from '../../ui/useHeld';
import { useShown } from '../shared/useShown';
import type { SkinsController } from './SkinsController';
import { SkinsView } from './SkinsView';

/** The Skins tab: the player's look, the library and the default skins; empty without a profile. */
export function SkinsScreen({ page }: { page: { shell: ShellController; skins: SkinsController } }) {
  useShown(page.skins);
  const { profile, skins, stored } = useHeld(page.shell);
  const screen = useHeld(page.skins);
  const controller = page.skins;
  if (!profile || !stored) return <div class="screen skins-screen" />;
  return (
    <SkinsView
      playerName={profile.name}
      look={currentLook(profile, skins)}
      saved={skins.library}
      defaults={skins.defaults}
      activeId={screen.markedId}
      status={screen.status}
      animateSkin={skinAnimated(stored.settings)}
      onSelect={(entry) => void controller.selectSkin(entry)}
      onAddFile={(file) => void controller.addSkinFile(file)}
      onRename={(entry, name) => void controller.renameSavedSkin(entry, name)}
      onRemove={(entry) => void controller.removeSavedSkin(entry)}
      onEdit={() => controller.openEditor()}
    />
  );
}

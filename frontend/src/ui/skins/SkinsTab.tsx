import type { Profile, Settings } from '../../bridge/records';
import type { SkinsController, SkinsState } from '../../logic/skins';
import { skinAnimated } from '../../logic/derive';
import { lookCapes } from '../../logic/skinLook';
import { SkinEditorDialog } from './SkinEditorDialog';
import { SkinsScreen } from './SkinsScreen';

interface SkinsTabProps {
  profile: Profile | null;
  settings: Settings;
  skins: SkinsState;
  controller: SkinsController;
}

/** The Skins tab: the screen and its editor over the skins controller; empty without a profile. */
export function SkinsTab({ profile, settings, skins, controller }: SkinsTabProps) {
  if (!profile) return null;
  const { editor, listing } = skins;
  return (
    <>
      <SkinsScreen
        playerName={profile.name}
        look={controller.look(profile)}
        saved={listing.library}
        defaults={listing.defaults}
        activeId={skins.markedId}
        status={skins.status}
        animateSkin={skinAnimated(settings)}
        onSelect={(entry) => void controller.selectSkin(entry)}
        onAddFile={(file) => void controller.addSkinFile(file)}
        onRename={(entry, name) => void controller.renameSavedSkin(entry, name)}
        onRemove={(entry) => void controller.removeSavedSkin(entry)}
        onEdit={() => controller.openEditor()}
      />
      {editor.draft && (
        <SkinEditorDialog
          open={editor.open}
          draft={editor.draft}
          capes={lookCapes(profile)}
          saving={editor.saving}
          onChange={(draft) => controller.changeDraft(draft)}
          onReplaceTexture={(file) => void controller.replaceTexture(file)}
          onSave={() => void controller.saveSkinDraft()}
          onOpenChange={(open) => controller.setEditorOpen(open)}
        />
      )}
    </>
  );
}

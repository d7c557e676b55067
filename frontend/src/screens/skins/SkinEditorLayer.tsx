import type { ShellController } from '../../logic/shell';
import { lookCapes } from '../../logic/skinLook';
import { useHeld } from '../../ui/useHeld';
import { SkinEditorDialog } from './SkinEditorDialog';
import type { SkinsController } from './SkinsController';

/** The skin editor dialog, above everything while a draft is open. */
export function SkinEditorLayer({ page }: { page: { shell: ShellController; skins: SkinsController } }) {
  const { profile } = useHeld(page.shell);
  const { editor } = useHeld(page.skins);
  const controller = page.skins;
  if (!editor.draft) return null;
  return (
    <SkinEditorDialog
      open={editor.open}
      draft={editor.draft}
      capes={profile ? lookCapes(profile) : []}
      saving={editor.saving}
      onChange={(draft) => controller.changeDraft(draft)}
      onReplaceTexture={(file) => void controller.replaceTexture(file)}
      onSave={() => void controller.saveSkinDraft()}
      onOpenChange={(open) => controller.setEditorOpen(open)}
    />
  );
}

import './skins.css';
import { MoveHorizontal, Save } from 'lucide-preact';
import type { SkinLook, LookCape } from '../../logic/skinLook';
import { PrimaryButton, SecondaryButton } from '../../ui/buttons';
import { Dialog } from '../../ui/Dialog';
import { SkinPreview3D } from '../../ui/skins/SkinPreview3D';
import { ArmModelGroup, CapeGroup, TextureGroup } from './SkinEditorGroups';

interface SkinEditorDialogProps {
  open: boolean;
  draft: SkinLook;
  capes: LookCape[];
  saving: boolean;
  onChange(draft: SkinLook): void;
  onReplaceTexture(file: File): void;
  onSave(): void;
  onOpenChange(open: boolean): void;
}

/** Changes the texture, the arm model and the cape in one step. */
export function SkinEditorDialog(props: SkinEditorDialogProps) {
  const { draft, capes, saving, onChange } = props;
  const close = () => props.onOpenChange(false);
  return (
    <Dialog
      open={props.open}
      onClose={close}
      framed
      class="skin-editor"
      title="Modifier le skin"
      footer={
        <>
          <SecondaryButton onClick={close}>Annuler</SecondaryButton>
          <PrimaryButton disabled={saving} onClick={props.onSave}>
            <Save size={16} />
            {saving ? 'Enregistrement…' : 'Enregistrer le skin'}
          </PrimaryButton>
        </>
      }
    >
      <div class="skin-editor-body">
        <div class="skin-editor-preview">
          <SkinPreview3D look={draft} width={210} height={320} />
          <p class="skin-drag-hint">
            <MoveHorizontal size={14} />
            Glisse pour faire tourner
          </p>
        </div>
        <div class="skin-editor-groups">
          <TextureGroup onReplaceTexture={props.onReplaceTexture} />
          <ArmModelGroup draft={draft} onChange={onChange} />
          <CapeGroup draft={draft} capes={capes} onChange={onChange} />
        </div>
      </div>
    </Dialog>
  );
}

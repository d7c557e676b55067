import { Check } from 'lucide-preact';
import { useRef } from 'preact/hooks';
import type { SkinEntry } from '../../bridge/records';
import { PrimaryButton, SecondaryButton } from '../../ui/buttons';
import { Dialog } from '../../ui/Dialog';
import { FlatSkin } from '../../ui/skins/FlatSkin';

interface WearSkinDialogProps {
  skin: SkinEntry | null;
  onCancel(): void;
  onConfirm(skin: SkinEntry): void;
}

/** Asks before a default skin replaces the one the account wears. */
export function WearSkinDialog({ skin, onCancel, onConfirm }: WearSkinDialogProps) {
  const last = useRef<SkinEntry | null>(null);
  if (skin) last.current = skin;
  const shown = skin ?? last.current;
  if (!shown) return null;
  return (
    <Dialog
      open={skin !== null}
      onClose={onCancel}
      framed
      class="wear-skin-dialog"
      title={`Porter « ${shown.name} » ?`}
      description="Ton skin actuel sera remplacé sur ton compte Minecraft, sur Brisel Games comme sur tous les serveurs."
      footer={
        <>
          <SecondaryButton onClick={onCancel}>Annuler</SecondaryButton>
          <PrimaryButton onClick={() => onConfirm(shown)}>
            <Check size={16} />
            Porter ce skin
          </PrimaryButton>
        </>
      }
    >
      <div class="wear-skin-figure">
        <FlatSkin texture={shown.texture} model={shown.model} scale={5} class="skin-tile-figure" />
      </div>
    </Dialog>
  );
}

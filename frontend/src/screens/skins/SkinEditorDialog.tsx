import './skins.css';
import { MoveHorizontal, Save, Upload, X } from 'lucide-preact';
import type { SkinLook, LookCape } from '../../logic/skinLook';
import { SKIN_MODELS } from '../../logic/skinLook';
import { PrimaryButton, SecondaryButton } from '../../ui/buttons';
import { Dialog } from '../../ui/Dialog';
import { CapeFront } from '../../ui/skins/CapeFront';
import { usePngPicker } from './PngPicker';
import { SkinPreview3D } from '../../ui/skins/SkinPreview3D';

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
  const picker = usePngPicker(props.onReplaceTexture);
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
          <section class="skin-editor-group">
            <h3>Texture</h3>
            <SecondaryButton onClick={picker.open}>
              <Upload size={16} />
              Remplacer la texture
            </SecondaryButton>
            {picker.input}
            <p class="skin-editor-hint">Fichier .png de 64×64 pixels.</p>
          </section>
          <section class="skin-editor-group" role="radiogroup" aria-labelledby="skin-model-title">
            <h3 id="skin-model-title">Bras</h3>
            {SKIN_MODELS.map((model) => (
              <label key={model.id} class={`skin-model-option ${draft.model === model.id ? 'chosen' : ''}`}>
                <input
                  type="radio"
                  name="skin-model"
                  value={model.id}
                  checked={draft.model === model.id}
                  onChange={() => onChange({ ...draft, model: model.id })}
                />
                <span class="skin-model-label">{model.label}</span>
                <span class="skin-model-hint">{model.hint}</span>
              </label>
            ))}
          </section>
          <section class="skin-editor-group">
            <h3>Cape</h3>
            <div class="cape-grid">
              <button
                type="button"
                class={`mc-slot cape-tile ${draft.cape === null ? 'pressed' : ''}`}
                aria-pressed={draft.cape === null}
                onClick={() => onChange({ ...draft, cape: null })}
              >
                <X size={18} />
                <span class="cape-none">Aucune</span>
              </button>
              {capes.map((cape) => {
                const pressed = draft.cape?.id === cape.id;
                return (
                  <button
                    key={cape.id}
                    type="button"
                    class={`mc-slot cape-tile ${pressed ? 'pressed' : ''}`}
                    aria-pressed={pressed}
                    aria-label={cape.name}
                    title={cape.name}
                    onClick={() => onChange({ ...draft, cape })}
                  >
                    <CapeFront texture={cape.texture} scale={4.5} />
                  </button>
                );
              })}
            </div>
            {capes.length === 0 && <p class="skin-editor-hint">Ce compte ne possède aucune cape.</p>}
          </section>
        </div>
      </div>
    </Dialog>
  );
}

import { Upload, X } from 'lucide-preact';
import type { LookCape, SkinLook } from '../../logic/skinLook';
import { SKIN_MODELS } from '../../logic/skinLook';
import { SecondaryButton } from '../../ui/buttons';
import { CapeFront } from '../../ui/skins/CapeFront';
import { usePngPicker } from './PngPicker';

interface DraftProps {
  draft: SkinLook;
  onChange(draft: SkinLook): void;
}

/** Replaces the skin's texture with a picked PNG file. */
export function TextureGroup({ onReplaceTexture }: { onReplaceTexture(file: File): void }) {
  const picker = usePngPicker(onReplaceTexture);
  return (
    <section class="skin-editor-group">
      <h3>Texture</h3>
      <SecondaryButton onClick={picker.open}>
        <Upload size={16} />
        Remplacer la texture
      </SecondaryButton>
      {picker.input}
      <p class="skin-editor-hint">Fichier .png de 64×64 pixels.</p>
    </section>
  );
}

/** Chooses the arm model, one radio button a model. */
export function ArmModelGroup({ draft, onChange }: DraftProps) {
  return (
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
  );
}

/** Chooses one of the account's capes, or none. */
export function CapeGroup({ draft, capes, onChange }: DraftProps & { capes: LookCape[] }) {
  return (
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
  );
}

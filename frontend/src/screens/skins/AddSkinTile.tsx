import { Plus } from 'lucide-preact';
import { useState } from 'preact/hooks';
import { usePngPicker } from './PngPicker';

/** Adds a skin from the file chooser or from a dropped file. */
export function AddSkinTile({ onFile }: { onFile(file: File): void }) {
  const [dragging, setDragging] = useState(false);
  const picker = usePngPicker(onFile);
  return (
    <button
      type="button"
      class={`add-skin-tile ${dragging ? 'dragging' : ''}`}
      onClick={picker.open}
      onDragOver={(event) => {
        event.preventDefault();
        setDragging(true);
      }}
      onDragEnter={(event) => {
        event.preventDefault();
        setDragging(true);
      }}
      onDragLeave={() => setDragging(false)}
      onDrop={(event) => {
        event.preventDefault();
        setDragging(false);
        const file = event.dataTransfer?.files[0];
        if (file) onFile(file);
      }}
    >
      <Plus size={22} />
      <span class="add-skin-title">Ajouter un skin</span>
      <span class="add-skin-hint">Clique ou glisse un fichier .png ici</span>
      {picker.input}
    </button>
  );
}

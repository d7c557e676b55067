export function ErrorAlert({ text, onClose }: { text: string; onClose(): void }) {
  return (
    <div role="alert" class="error-alert mc-frame">
      <p>{text}</p>
      <button type="button" class="text-button" onClick={onClose}>
        Fermer
      </button>
    </div>
  );
}

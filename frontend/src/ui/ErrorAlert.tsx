export function ErrorAlert({ text, onClose, onRetry }: { text: string; onClose(): void; onRetry?: () => void }) {
  return (
    <div role="alert" class="error-alert mc-frame">
      <p>{text}</p>
      {onRetry && (
        <button type="button" class="text-button" onClick={onRetry}>
          Réessayer
        </button>
      )}
      <button type="button" class="text-button" onClick={onClose}>
        Fermer
      </button>
    </div>
  );
}

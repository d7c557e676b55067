import { PrimaryButton } from '../../ui/buttons';
import type { UpdateOffer } from './UpdateController';

/** The offer of a newer launcher, and the download's progress once it is being installed. */
export function UpdateToast({ offer, onInstall, onDismiss }: { offer: UpdateOffer; onInstall(): void; onDismiss(): void }) {
  const percent = offer.ratio === null ? null : Math.round(offer.ratio * 100);
  return (
    <div role="status" class="update-toast mc-frame">
      <p class="update-title">
        Brisel Daredove <span class="font-pixel update-version">{offer.info.version}</span> est disponible
      </p>
      {offer.installing ? (
        <>
          <div
            class="update-bar"
            role="progressbar"
            aria-label="Téléchargement de la mise à jour"
            aria-valuemin={0}
            aria-valuemax={100}
            aria-valuenow={percent ?? undefined}
          >
            <span class="update-bar-fill" style={{ width: `${percent ?? 8}%` }} />
          </div>
          <p class="update-progress">
            {percent === null ? 'Téléchargement…' : `Téléchargement · ${percent} %`} Le launcher redémarre tout seul.
          </p>
        </>
      ) : (
        <>
          {offer.error !== null && <p class="update-error">{offer.error}</p>}
          <div class="update-actions">
            <button type="button" class="text-button" onClick={onDismiss}>
              Plus tard
            </button>
            <PrimaryButton onClick={onInstall}>Installer et redémarrer</PrimaryButton>
          </div>
        </>
      )}
    </div>
  );
}

import { useHeld } from '../../ui/useHeld';
import type { HomePage } from './homePage';

/** The main server's status under the play block. */
export function StatusPill({ page }: { page: HomePage }) {
  const { server } = useHeld(page.online);
  if (server === null) {
    return (
      <div class="status-pill mc-frame" role="status">
        <span class="status-dot searching" aria-hidden="true" />
        <span>Recherche du serveur…</span>
      </div>
    );
  }
  if (!server.online) {
    return (
      <div class="status-pill mc-frame" role="status">
        <span class="status-dot offline" aria-hidden="true" />
        <span class="status-offline">Hors ligne</span>
      </div>
    );
  }
  return (
    <div class="status-pill mc-frame" role="status">
      <span class="status-dot online" aria-hidden="true" />
      <span class="status-online">En ligne</span>
      <span aria-hidden="true">·</span>
      {server.players !== null && (
        <span>
          <span class="status-count">{server.players}</span> joueurs
        </span>
      )}
    </div>
  );
}

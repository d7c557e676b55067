import type { Page } from '../page';
import './online.css';

/** The main server's status under the play block. */
export function StatusPill(_props: { page: Page }) {
  return (
    <div class="status-pill mc-frame">
      <span class="status-dot searching" />
      <span>Recherche du serveur…</span>
    </div>
  );
}

import { Play } from 'lucide-preact';
import type { OtherServer } from '../shared/feedModel';

/** The quick-join buttons of the player's other servers, under the modes grid. */
export function OtherServersStrip({
  servers,
  busy,
  onPlayServer,
}: {
  servers: OtherServer[];
  busy: boolean;
  onPlayServer(address: string): void;
}) {
  if (servers.length === 0) return null;
  return (
    <section class="other-servers" aria-labelledby="other-servers-title">
      <h3 id="other-servers-title" class="other-servers-title">
        Tes autres serveurs
      </h3>
      <div class="other-servers-row">
        {servers.map((server) => (
          <button
            type="button"
            key={server.address}
            class="other-server"
            title={server.address}
            aria-label={`Jouer sur ${server.name} (${server.address})`}
            disabled={busy}
            onClick={() => onPlayServer(server.address)}
          >
            {server.icon ? (
              <span class="other-server-icon">
                <img src={server.icon} alt="" />
                <span class="other-server-play" aria-hidden="true">
                  <Play size={12} />
                </span>
              </span>
            ) : (
              <Play size={12} class="other-server-triangle" aria-hidden="true" />
            )}
            <span class="other-server-name">{server.name}</span>
          </button>
        ))}
      </div>
    </section>
  );
}

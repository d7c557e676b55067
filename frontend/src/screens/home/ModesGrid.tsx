import { Play } from 'lucide-preact';
import logo from '../../assets/monogram.webp';
import { DESTINATION, tileClickable, tileDisabled, tileLabel, type ModeTile } from './homeModel';
import { UNKNOWN_PLAYERS } from '../shared/feedModel';

/** The catalogue's play modes; the destination and the directly joinable ones start the game. */
export function ModesGrid({
  tiles,
  busy,
  onPlay,
}: {
  tiles: ModeTile[];
  busy: boolean;
  onPlay(mode: string | null): void;
}) {
  return (
    <ul class="modes-grid" aria-labelledby="modes-title">
      {tiles.map((tile) => (
        <li key={tile.id}>
          <Tile tile={tile} busy={busy} onPlay={onPlay} />
        </li>
      ))}
    </ul>
  );
}

function Tile({ tile, busy, onPlay }: { tile: ModeTile; busy: boolean; onPlay(mode: string | null): void }) {
  const offline = tile.players === null;
  const classes = `mode-tile${tile.id === DESTINATION ? ' destination' : ''}${offline ? ' offline' : ''}`;
  const body = (
    <>
      <span class="mc-slot mode-icon">
        {tile.icon ? (
          <img src={tile.icon} width={24} height={24} alt="" class="pixelated" draggable={false} />
        ) : (
          <img src={logo} width={24} height={24} alt="" class="mode-logo" draggable={false} />
        )}
        {tileClickable(tile) && (
          <span class="mode-play" aria-hidden="true">
            <Play size={16} fill="currentColor" />
          </span>
        )}
      </span>
      <span class="mode-texts">
        <span class="mode-name">{tile.name}</span>{' '}
        <ModeState tile={tile} />
      </span>
    </>
  );
  if (!tileClickable(tile)) {
    return (
      <div class={classes} role="group" aria-label={tileLabel(tile)}>
        {body}
      </div>
    );
  }
  return (
    <button
      type="button"
      class={`${classes} clickable`}
      aria-label={tileLabel(tile)}
      disabled={tileDisabled(tile, busy)}
      onClick={() => onPlay(tile.id === DESTINATION ? null : tile.id)}
    >
      {body}
    </button>
  );
}

function ModeState({ tile }: { tile: ModeTile }) {
  if (tile.players === undefined) return null;
  if (tile.players === null) {
    return (
      <span class="mode-state offline">
        <span class="state-dot" /> Hors ligne
      </span>
    );
  }
  if (tile.players === UNKNOWN_PLAYERS) return <span class="mode-state">Joueurs inconnus</span>;
  return (
    <span class="mode-state">
      <span class="state-dot online" />
      <span class="font-pixel">{tile.players}</span> en jeu
    </span>
  );
}

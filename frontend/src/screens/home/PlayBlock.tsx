import type { PlayState } from './HomeController';
import {
  PHASE_LABELS,
  playLabel,
  progressFigures,
  progressFraction,
  versionLine,
  type VersionChoice,
} from './homeModel';
import { VersionPicker } from './VersionPicker';

interface PlayBlockProps {
  play: PlayState;
  versions: VersionChoice[];
  selected: VersionChoice;
  onPlay(): void;
  onOpenConsole(): void;
  versionOpen?: boolean;
}

/** The gold play button, the version picker beside it, and the progress line under them. */
export function PlayBlock({ play, versions, selected, onPlay, onOpenConsole, versionOpen }: PlayBlockProps) {
  const fraction = play.kind === 'installing' ? progressFraction(play.progress) : 0;
  return (
    // Focusable by script: where the focus goes after "Relancer", while the button waits.
    <div class="play-block" role="group" aria-label="Jouer" tabIndex={-1}>
      <div class="play-row">
        <button
          type="button"
          class="play-slab play-button"
          disabled={play.kind !== 'ready'}
          data-kind={play.kind}
          onClick={onPlay}
        >
          {play.kind === 'installing' && (
            <span class="play-slab-fill" style={{ transform: `scaleX(${fraction})` }} aria-hidden="true" />
          )}
          <span class="play-content">
            <span class="play-label font-display" data-long={playLabel(play).length > 8 || undefined}>
              {playLabel(play)}
            </span>
            <span class="play-version">{versionLine(selected)}</span>
          </span>
        </button>
        <VersionPicker versions={versions} selected={selected} defaultOpen={versionOpen} />
      </div>
      <div class="play-progress" aria-live="polite">
        <ProgressLine play={play} onOpenConsole={onOpenConsole} />
      </div>
    </div>
  );
}

function ProgressLine({ play, onOpenConsole }: { play: PlayState; onOpenConsole(): void }) {
  if (play.kind === 'installing' && play.progress) {
    return (
      <>
        {PHASE_LABELS[play.progress.phase] ?? play.progress.phase}
        {' · '}
        <span class="font-pixel progress-figures">{progressFigures(play.progress)}</span>
      </>
    );
  }
  if (play.kind === 'running') {
    return (
      <>
        Minecraft est ouvert.{' '}
        <button type="button" class="link-button" onClick={onOpenConsole}>
          Voir la console
        </button>
      </>
    );
  }
  if (play.kind === 'ready' && play.error) return <span class="play-error">{play.error}</span>;
  return null;
}

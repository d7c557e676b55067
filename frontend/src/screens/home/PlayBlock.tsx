import { useLayoutEffect, useRef } from 'preact/hooks';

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
  const block = useRef<HTMLDivElement>(null);
  const button = useRef<HTMLButtonElement>(null);
  // The engine drops the focus to the page once a focused button is disabled (at its next style
  // update, after this effect): a start from the button, or the crash dialog's "Relancer" that
  // gave the focus back to it, keeps the focus in the block while the button waits.
  useLayoutEffect(() => {
    if (play.kind !== 'ready' && document.activeElement === button.current) block.current?.focus();
  }, [play.kind]);
  return (
    // Focusable by script: where the focus goes after "Relancer", while the button waits.
    <div ref={block} class="play-block" role="group" aria-label="Jouer" tabIndex={-1}>
      <div class="play-row">
        <button
          ref={button}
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

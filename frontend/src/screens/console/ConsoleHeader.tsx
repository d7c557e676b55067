import { Check, Copy, Eraser, FolderOpen } from 'lucide-preact';
import { memo } from 'preact/compat';
import { useEffect, useRef, useState } from 'preact/hooks';
import { SecondaryButton } from '../../ui/buttons';
import type { ConsoleController } from './ConsoleController';

const COPIED_MS = 1_500;

interface ConsoleHeaderProps {
  console: ConsoleController;
  running: boolean;
  /** Whether there is any line at all, filtered out or not. */
  hasEntries: boolean;
  /** Whether the filters show any line. */
  hasShown: boolean;
  /** The text of the lines the filters show, when "Copier" is pressed. */
  shownText(): string;
  onCleared(): void;
}

/**
 * The console's title, the game's status, and the copy, clear and open-logs buttons. It takes
 * only what it shows, so a poll that leaves those alone does not draw it again.
 */
export const ConsoleHeader = memo(function ConsoleHeader({ console, running, hasEntries, hasShown, shownText, onCleared }: ConsoleHeaderProps) {
  const copied = useCopied();
  return (
    <header class="console-header">
      <div class="console-heading">
        <h1 class="font-display">Console</h1>
        <p class="console-status">
          {running ? (
            <>
              <span class="console-live-dot" /> Minecraft est lancé : sortie du jeu en direct.
            </>
          ) : hasEntries ? (
            'Sortie de la dernière partie.'
          ) : (
            "La sortie du jeu s'affichera ici pendant la partie."
          )}
        </p>
      </div>
      <div class="console-actions">
        <SecondaryButton disabled={!hasShown} onClick={() => copied.run(console.copyText(shownText()))}>
          {copied.on ? <Check size={16} /> : <Copy size={16} />} {copied.on ? 'Copié' : 'Copier'}
        </SecondaryButton>
        <SecondaryButton
          disabled={!hasEntries}
          onClick={() => {
            onCleared();
            void console.clearConsole();
          }}
        >
          <Eraser size={16} /> Effacer
        </SecondaryButton>
        <SecondaryButton onClick={() => console.openLogs()}>
          <FolderOpen size={16} /> Ouvrir les journaux
        </SecondaryButton>
      </div>
    </header>
  );
});

/** "Copié" for 1.5 s after a copy that reached the clipboard. */
function useCopied() {
  const [on, setOn] = useState(false);
  const timer = useRef<ReturnType<typeof setTimeout>>();
  useEffect(() => () => clearTimeout(timer.current), []);
  return {
    on,
    run(copy: Promise<boolean>) {
      void copy.then((done) => {
        if (!done) return;
        setOn(true);
        clearTimeout(timer.current);
        timer.current = setTimeout(() => setOn(false), COPIED_MS);
      });
    },
  };
}

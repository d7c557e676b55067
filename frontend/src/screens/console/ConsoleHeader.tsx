import { Check, Copy, Eraser, FolderOpen } from 'lucide-preact';
import { useEffect, useRef, useState } from 'preact/hooks';
import type { ConsoleEntry } from '../../bridge/records';
import { SecondaryButton } from '../../ui/buttons';
import { copyTextOf } from './consoleMirror';
import type { ConsoleController } from './ConsoleController';

const COPIED_MS = 1_500;

interface ConsoleHeaderProps {
  console: ConsoleController;
  running: boolean;
  entries: ConsoleEntry[];
  /** The lines the filters show: what "Copier" copies. */
  shown: ConsoleEntry[];
  onCleared(): void;
}

/** The console's title, the game's status, and the copy, clear and open-logs buttons. */
export function ConsoleHeader({ console, running, entries, shown, onCleared }: ConsoleHeaderProps) {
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
          ) : entries.length > 0 ? (
            'Sortie de la dernière partie.'
          ) : (
            "La sortie du jeu s'affichera ici pendant la partie."
          )}
        </p>
      </div>
      <div class="console-actions">
        <SecondaryButton disabled={shown.length === 0} onClick={() => copied.run(console.copyText(copyTextOf(shown)))}>
          {copied.on ? <Check size={16} /> : <Copy size={16} />} {copied.on ? 'Copié' : 'Copier'}
        </SecondaryButton>
        <SecondaryButton
          disabled={entries.length === 0}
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
}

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

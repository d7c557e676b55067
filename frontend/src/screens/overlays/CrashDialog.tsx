import { Copy, FolderOpen, RotateCcw, Settings } from 'lucide-preact';
import { useLayoutEffect, useRef } from 'preact/hooks';
import './overlays.css';
import { Dialog } from '../../ui/Dialog';
import { PrimaryButton, SecondaryButton } from '../../ui/buttons';
import { jvmRefusal, type CrashInfo } from '../shared/crash';

interface CrashDialogProps {
  crash: CrashInfo | null;
  onCopyLog(): void;
  onOpenLogs(): void;
  onRelaunch(): void;
  onClose(): void;
  /** Paramètres › Jeu, where the Java arguments that Java refused are. */
  onOpenGameSettings(): void;
  /** Takes the focus back when the dialog closes: it opened by itself, with the focus on nothing. */
  returnFocus?: () => HTMLElement | null;
}

/** Shown when the game ended with a failure: the code, the last console lines, and what to do. */
export function CrashDialog({ crash, onCopyLog, onOpenLogs, onRelaunch, onClose, onOpenGameSettings, returnFocus }: CrashDialogProps) {
  const code = crash?.code ?? 'inconnu';
  const refusal = crash ? jvmRefusal(crash.log) : null;
  const log = useRef<HTMLPreElement>(null);
  // The exception that ended the game is at the end of the log: open there.
  useLayoutEffect(() => {
    if (log.current) log.current.scrollTop = log.current.scrollHeight;
  }, [crash]);
  return (
    <Dialog
      open={crash !== null}
      onClose={onClose}
      returnFocus={returnFocus}
      framed
      class="crash-dialog"
      title={refusal ? "Java n'a pas démarré le jeu" : "Minecraft s'est arrêté"}
      description={
        refusal
          ? `Java a refusé les arguments Java de Paramètres › Jeu (« ${refusal} ») et le jeu s'est fermé aussitôt, avec le code ${code}. Corrige-les ou vide le champ, puis relance.`
          : `Le jeu s'est fermé avec le code ${code}. Si ça recommence, copie le journal et envoie-le au support sur le Discord.`
      }
      footer={
        <>
          <SecondaryButton onClick={onCopyLog}>
            <Copy size={16} /> Copier le journal
          </SecondaryButton>
          <SecondaryButton onClick={onOpenLogs}>
            <FolderOpen size={16} /> Ouvrir les journaux
          </SecondaryButton>
          {refusal ? (
            <PrimaryButton onClick={onOpenGameSettings}>
              <Settings size={16} /> Paramètres › Jeu
            </PrimaryButton>
          ) : (
            <PrimaryButton onClick={onRelaunch}>
              <RotateCcw size={16} /> Relancer
            </PrimaryButton>
          )}
        </>
      }
    >
      {/* Focusable, so that the keyboard scrolls it up to the exception. */}
      <pre ref={log} class="crash-log font-mono selectable" tabIndex={0} role="region" aria-label="Journal du jeu">
        {crash?.log ?? ''}
      </pre>
    </Dialog>
  );
}

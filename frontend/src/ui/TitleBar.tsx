import { Copy, Minus, Settings, Square, X } from 'lucide-preact';
import type { ComponentChildren } from 'preact';
import logo from '../assets/monogram.webp';
import type { Tab } from '../logic/state';

/** The attribute the shell's drag handling looks for; set on the exact elements that move the window. */
export const DRAG_REGION = { 'data-drag-region': '' };

export interface TitleBarProps {
  maximized: boolean;
  onMinimize(): void;
  onToggleMaximize(): void;
  onClose(): void;
  session?: { tab: Tab; onTab(tab: Tab): void };
  account?: ComponentChildren;
  activity?: ComponentChildren;
  notifications?: ComponentChildren;
}

export function TitleBar(props: TitleBarProps) {
  const { session } = props;
  return (
    <header class="title-bar" {...DRAG_REGION}>
      <img src={logo} width={30} height={30} alt="Brisel Games" class="title-logo" draggable={false} {...DRAG_REGION} />
      <div class="title-spacer" {...DRAG_REGION} />
      {session && (
        <>
          {props.activity}
          {props.account}
          <div class="title-group">
            {props.notifications}
            <button
              type="button"
              class="settings-button"
              aria-label="Paramètres"
              title="Paramètres"
              aria-current={session.tab === 'settings' ? 'page' : undefined}
              onClick={() => session.onTab('settings')}
            >
              <Settings size={18} />
            </button>
          </div>
        </>
      )}
      <div class="window-buttons">
        <button type="button" class="mc-bevel window-button" aria-label="Réduire" onClick={props.onMinimize}>
          <Minus size={14} strokeWidth={2.75} />
        </button>
        <button
          type="button"
          class="mc-bevel window-button"
          aria-label={props.maximized ? 'Restaurer' : 'Agrandir'}
          onClick={props.onToggleMaximize}
        >
          {props.maximized ? (
            <Copy size={12} strokeWidth={2.75} class="mirrored" />
          ) : (
            <Square size={12} strokeWidth={2.75} />
          )}
        </button>
        <button type="button" class="mc-bevel window-button close" aria-label="Fermer" onClick={props.onClose}>
          <X size={14} strokeWidth={2.75} />
        </button>
      </div>
    </header>
  );
}

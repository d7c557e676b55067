import { X } from 'lucide-preact';
import type { ComponentChildren, RefObject } from 'preact';
import { useLayoutEffect, useRef } from 'preact/hooks';
import { Button } from './buttons';
import { holdFocusIn } from './modalFocus';

interface DialogProps {
  open: boolean;
  /** Asked when Escape, the close button or a click on the overlay wants the dialog closed. */
  onClose(): void;
  title: ComponentChildren;
  description?: ComponentChildren;
  children?: ComponentChildren;
  footer?: ComponentChildren;
  /** The launcher's framed look: frame on the card colour, wider, a footer band. */
  framed?: boolean;
  showClose?: boolean;
  class?: string;
  /** Takes the focus when the dialog opens, in place of the dialog itself. */
  initialFocus?: RefObject<HTMLElement>;
  /**
   * Where the focus goes when the dialog closes and the element that had it before cannot take
   * it back: a dialog that opened by itself, while the focus was on nothing or on a control
   * disabled since.
   */
  returnFocus?: () => HTMLElement | null;
}

export function Dialog({
  open,
  onClose,
  title,
  description,
  children,
  footer,
  framed,
  showClose = true,
  initialFocus,
  returnFocus,
  ...rest
}: DialogProps) {
  const layer = useRef<HTMLDivElement>(null);
  const content = useRef<HTMLDivElement>(null);
  // At the commit that shows or removes the dialog, not after the next paint: the page behind is
  // never left inert, nor the focus on the page, in a frame where the dialog has gone.
  useLayoutEffect(() => {
    if (!open) return;
    const previous = document.activeElement as HTMLElement | null;
    const release = layer.current && content.current ? holdFocusIn(layer.current, content.current) : () => {};
    (initialFocus?.current ?? content.current)?.focus();
    const onKey = (event: KeyboardEvent) => {
      if (event.key === 'Escape') onClose();
    };
    document.addEventListener('keydown', onKey);
    return () => {
      document.removeEventListener('keydown', onKey);
      release();
      previous?.focus?.();
      if (!previous || document.activeElement !== previous || previous === document.body) returnFocus?.()?.focus();
    };
  }, [open]);
  if (!open) return null;
  return (
    <div data-slot="dialog" class="dialog-root" ref={layer}>
      <div data-slot="dialog-portal" class="dialog-portal">
        <div data-slot="dialog-overlay" class="dialog-overlay" onClick={onClose} />
        <div
          ref={content}
          role="dialog"
          aria-modal="true"
          tabIndex={-1}
          data-slot="dialog-content"
          class={`dialog-content ${framed ? 'framed mc-frame' : ''} ${rest.class ?? ''}`}
        >
          <div data-slot="dialog-header" class="dialog-header">
            <h2 data-slot="dialog-title" class="dialog-title font-display">
              {title}
            </h2>
            {description && (
              <div data-slot="dialog-description" class="dialog-description">
                {description}
              </div>
            )}
          </div>
          {children}
          {footer && (
            <div data-slot="dialog-footer" class="dialog-footer">
              {footer}
            </div>
          )}
          {showClose && (
            <Button variant="ghost" size="icon-sm" class="dialog-close" onClick={onClose}>
              <X size={16} />
              <span class="sr-only">Fermer</span>
            </Button>
          )}
        </div>
      </div>
    </div>
  );
}

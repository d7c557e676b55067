import type { ComponentChildren, JSX } from 'preact';
import { useEffect, useRef, useState } from 'preact/hooks';

interface PopoverProps {
  open: boolean;
  onOpenChange(open: boolean): void;
  /** Renders the trigger; it receives the props that wire it to the panel. */
  trigger(props: JSX.HTMLAttributes<HTMLButtonElement>): ComponentChildren;
  children: ComponentChildren;
  align?: 'center' | 'end';
  sideOffset?: number;
  class?: string;
  style?: JSX.CSSProperties;
  /** Moves the focus to the panel itself when it opens. */
  focusPanel?: boolean;
  label?: string;
}

/**
 * A trigger and a floating panel below it. A click outside or Escape closes it; closing plays the
 * exit animation before the panel leaves the page.
 */
export function Popover(props: PopoverProps) {
  const { open, onOpenChange, align = 'center', sideOffset = 4 } = props;
  const root = useRef<HTMLDivElement>(null);
  const panel = useRef<HTMLDivElement>(null);
  const [shown, setShown] = useState(open);

  useEffect(() => {
    if (open) setShown(true);
  }, [open]);

  useEffect(() => {
    if (!open) return;
    if (props.focusPanel) panel.current?.focus();
    const onPointer = (event: PointerEvent) => {
      if (root.current && !root.current.contains(event.target as Node)) onOpenChange(false);
    };
    const onKey = (event: KeyboardEvent) => {
      if (event.key === 'Escape') onOpenChange(false);
    };
    document.addEventListener('pointerdown', onPointer, true);
    document.addEventListener('keydown', onKey);
    return () => {
      document.removeEventListener('pointerdown', onPointer, true);
      document.removeEventListener('keydown', onKey);
    };
  }, [open, shown]);

  return (
    <div class="popover-root" data-slot="popover" ref={root}>
      {props.trigger({
        'data-slot': 'popover-trigger',
        'aria-expanded': open,
        'aria-haspopup': 'dialog',
        'data-state': open ? 'open' : 'closed',
        onClick: () => onOpenChange(!open),
      } as JSX.HTMLAttributes<HTMLButtonElement>)}
      {shown && (
        <div
          ref={panel}
          role="dialog"
          aria-label={props.label}
          tabIndex={-1}
          data-slot="popover-content"
          data-state={open ? 'open' : 'closed'}
          data-align={align}
          class={`popover-content ${props.class ?? ''}`}
          style={{ ...props.style, top: `calc(100% + ${sideOffset}px)` }}
          onAnimationEnd={() => {
            if (!open) setShown(false);
          }}
        >
          {props.children}
        </div>
      )}
    </div>
  );
}

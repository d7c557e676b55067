import type { ComponentChildren, JSX } from 'preact';
import { createPortal } from 'preact/compat';
import { useEffect, useLayoutEffect, useRef, useState } from 'preact/hooks';
import { placePanel } from './placePanel';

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
 * A trigger and a floating panel below it (above it when the window has no room below). The panel
 * is drawn at the document's root, so no clipping ancestor of the trigger cuts it, and kept inside
 * the window. A click outside or Escape closes it; closing plays the exit animation before the
 * panel leaves the page.
 */
export function Popover(props: PopoverProps) {
  const { open, onOpenChange, align = 'center', sideOffset = 4 } = props;
  const root = useRef<HTMLDivElement>(null);
  const panel = useRef<HTMLDivElement>(null);
  const [shown, setShown] = useState(open);

  useEffect(() => {
    if (open) setShown(true);
  }, [open]);

  // Placed before it is first drawn, then kept beside its trigger while the page moves under it
  // (the hero band grows when the news arrives, the window is resized).
  useLayoutEffect(() => {
    if (!shown) return;
    let last = '';
    let frame = 0;
    const follow = () => {
      const trigger = root.current?.getBoundingClientRect();
      const box = panel.current;
      if (trigger && box) {
        const where = `${trigger.left},${trigger.top},${trigger.right},${trigger.bottom},${box.offsetWidth},${box.offsetHeight},${innerWidth},${innerHeight}`;
        if (where !== last) placePanel(box, trigger, align, sideOffset);
        last = where;
      }
      frame = requestAnimationFrame(follow);
    };
    follow();
    return () => cancelAnimationFrame(frame);
  }, [shown, align, sideOffset]);

  useEffect(() => {
    if (!open) return;
    if (props.focusPanel) panel.current?.focus();
    const inside = (node: Node) => Boolean(root.current?.contains(node) || panel.current?.contains(node));
    const onPointer = (event: PointerEvent) => {
      if (!inside(event.target as Node)) onOpenChange(false);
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

  // Closing gives the focus back to the trigger when it was in the panel (or nowhere), as a
  // dialog does.
  useEffect(() => {
    if (!open) return;
    return () => {
      const active = document.activeElement;
      if (active !== null && active !== document.body && !panel.current?.contains(active)) return;
      root.current?.querySelector<HTMLElement>('[data-slot="popover-trigger"]')?.focus();
    };
  }, [open]);

  return (
    <div class="popover-root" data-slot="popover" ref={root}>
      {props.trigger({
        'data-slot': 'popover-trigger',
        'aria-expanded': open,
        'aria-haspopup': 'dialog',
        'data-state': open ? 'open' : 'closed',
        onClick: () => onOpenChange(!open),
      } as JSX.HTMLAttributes<HTMLButtonElement>)}
      {shown &&
        createPortal(
          <div
            ref={panel}
            role="dialog"
            aria-label={props.label}
            tabIndex={-1}
            data-slot="popover-content"
            data-state={open ? 'open' : 'closed'}
            data-align={align}
            class={`popover-content ${props.class ?? ''}`}
            style={props.style}
            onAnimationEnd={() => {
              if (!open) setShown(false);
            }}
          >
            {props.children}
          </div>,
          document.body,
        )}
    </div>
  );
}

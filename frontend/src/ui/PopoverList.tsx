import type { ComponentChildren } from 'preact';
import { useState } from 'preact/hooks';
import { Popover } from './Popover';

interface PopoverListProps {
  /** The panel's name, for assistive technologies, and its class. */
  label: string;
  class: string;
  sideOffset: number;
  defaultOpen?: boolean;
  /** The button that opens and closes the panel: its class, its name, its tooltip, what it shows. */
  button: { class: string; label: string; title: string; content: ComponentChildren };
  /** The panel: its header, its entries and what follows them. */
  children: ComponentChildren;
}

/** A button of the page and the popover of entries it opens below it, aligned to its end. */
export function PopoverList({ label, class: panelClass, sideOffset, defaultOpen, button, children }: PopoverListProps) {
  const [open, setOpen] = useState(Boolean(defaultOpen));
  return (
    <Popover
      open={open}
      onOpenChange={setOpen}
      align="end"
      sideOffset={sideOffset}
      class={panelClass}
      label={label}
      trigger={(wiring) => (
        <button type="button" {...wiring} class={button.class} aria-label={button.label} title={button.title}>
          {button.content}
        </button>
      )}
    >
      {children}
    </Popover>
  );
}

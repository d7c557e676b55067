const FOCUSABLE =
  'a[href], button:not([disabled]), input:not([disabled]), select:not([disabled]), textarea:not([disabled]), [tabindex]:not([tabindex="-1"]), [contenteditable="true"]';

/** The elements of `box` that Tab reaches, in document order. */
function tabStops(box: HTMLElement): HTMLElement[] {
  return [...box.querySelectorAll<HTMLElement>(FOCUSABLE)].filter(
    (element) => !element.closest('[inert]') && element.getClientRects().length > 0,
  );
}

/**
 * Keeps the keyboard inside an open modal: every element outside the branch that leads to the
 * modal's `layer` becomes inert (and is given back when released), and Tab and Shift+Tab go round
 * the controls of `box`, the modal's content. Returns the release.
 */
export function holdFocusIn(layer: HTMLElement, box: HTMLElement): () => void {
  const madeInert: HTMLElement[] = [];
  for (let branch: HTMLElement | null = layer; branch && branch !== document.body; branch = branch.parentElement) {
    for (const sibling of branch.parentElement?.children ?? []) {
      if (sibling === branch || !(sibling instanceof HTMLElement) || sibling.inert) continue;
      sibling.inert = true;
      madeInert.push(sibling);
    }
  }
  const onKey = (event: KeyboardEvent) => {
    // A modal opened over this one keeps the keys.
    if (event.key !== 'Tab' || box.closest('[inert]') || box.querySelector('[aria-modal="true"]')) return;
    const stops = tabStops(box);
    if (stops.length === 0) {
      event.preventDefault();
      box.focus();
      return;
    }
    const first = stops[0];
    const last = stops[stops.length - 1];
    const active = document.activeElement;
    const outside = !(active instanceof Node) || !box.contains(active) || active === box;
    if (event.shiftKey && (outside || active === first)) {
      event.preventDefault();
      last.focus();
    } else if (!event.shiftKey && (outside || active === last)) {
      event.preventDefault();
      first.focus();
    }
  };
  document.addEventListener('keydown', onKey);
  return () => {
    document.removeEventListener('keydown', onKey);
    for (const element of madeInert) element.inert = false;
  };
}

/** The least room kept between a floating panel and the window's edges. */
const EDGE = 8;

/**
 * Puts a fixed panel beside its trigger: below it, or above it when only that side has room, and
 * moved back inside the window when it would cross an edge. The panel's own size is read without
 * its transforms, so an opening animation does not change where it lands.
 */
export function placePanel(panel: HTMLElement, trigger: DOMRect, align: 'center' | 'end', offset: number): void {
  const width = panel.offsetWidth;
  const height = panel.offsetHeight;
  const { innerWidth, innerHeight } = window;
  const below = trigger.bottom + offset;
  const above = trigger.top - offset - height;
  const fitsBelow = below + height <= innerHeight - EDGE;
  const side = fitsBelow || above < EDGE ? 'bottom' : 'top';
  const top = side === 'bottom' ? Math.min(below, innerHeight - EDGE - height) : above;
  const wanted = align === 'end' ? trigger.right - width : trigger.left + (trigger.width - width) / 2;
  const left = Math.min(Math.max(wanted, EDGE), innerWidth - EDGE - width);
  panel.style.top = `${Math.max(top, EDGE)}px`;
  panel.style.left = `${Math.max(left, EDGE)}px`;
  panel.dataset.side = side;
}

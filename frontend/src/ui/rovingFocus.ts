import type { JSX } from 'preact';

/**
 * The keyboard of a radio group or a tab list: the group is one Tab stop (its chosen item, or
 * its first when none is), and the arrow keys, Home and End move to another item and choose it.
 */

const STEPS: Record<string, number | 'first' | 'last'> = {
  ArrowRight: 1,
  ArrowDown: 1,
  ArrowLeft: -1,
  ArrowUp: -1,
  Home: 'first',
  End: 'last',
};

/** The group's key handler, for items of `role` inside it. */
export function arrowsChoose(role: 'radio' | 'tab') {
  return (event: JSX.TargetedKeyboardEvent<HTMLElement>) => {
    const step = STEPS[event.key];
    if (step === undefined || event.altKey || event.ctrlKey || event.metaKey) return;
    const items = [...event.currentTarget.querySelectorAll<HTMLElement>(`[role="${role}"]`)].filter(
      (item) => !item.hasAttribute('disabled') && item.getAttribute('aria-disabled') !== 'true',
    );
    const at = items.indexOf(event.target as HTMLElement);
    if (at === -1) return;
    event.preventDefault();
    const next = step === 'first' ? 0 : step === 'last' ? items.length - 1 : (at + step + items.length) % items.length;
    items[next].focus();
    items[next].click();
  };
}

/** The tab index of an item: 0 for the chosen one (the first when none is chosen), -1 for the others. */
export function tabStop(chosen: boolean, index: number, noneChosen: boolean): 0 | -1 {
  return chosen || (noneChosen && index === 0) ? 0 : -1;
}

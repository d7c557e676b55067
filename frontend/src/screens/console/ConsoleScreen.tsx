import { useHeld } from '../../ui/useHeld';
import { useShown } from '../useShown';
import type { Page } from '../page';

/** The live game console. */
export function ConsoleScreen({ page }: { page: Page }) {
  useShown(page.console);
  useHeld(page.console);
  return <div class="screen console-screen" />;
}

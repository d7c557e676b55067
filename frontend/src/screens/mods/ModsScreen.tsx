import { useShown } from '../useShown';
import type { Page } from '../page';

export function ModsScreen({ page }: { page: Page }) {
  useShown(page.mods);
  return <div class="screen mods-screen" />;
}

import { useShown } from '../useShown';
import type { Page } from '../page';

export function SkinsScreen({ page }: { page: Page }) {
  useShown(page.skins);
  return <div class="screen skins-screen" />;
}

import { useHeld } from '../../ui/useHeld';
import { useShown } from '../useShown';
import type { Page } from '../page';

/** The launcher's settings, in sections. */
export function SettingsScreen({ page }: { page: Page }) {
  useShown(page.settings);
  useHeld(page.settings);
  return <div class="screen settings-screen" />;
}

import type { Settings } from '../../bridge/records';
import type { ShellController } from '../../logic/shell';
import type { SettingsController } from './SettingsController';
import type { SystemFacts } from './settingsModel';

/** What the settings tab's views use of the page: the shell and the screen's own controller. */
export interface SettingsPage {
  shell: ShellController;
  settings: SettingsController;
}

/** What each section of the settings is drawn with. */
export interface SectionProps {
  page: SettingsPage;
  settings: Settings;
  change(change: Partial<Settings>): void;
  facts: SystemFacts;
  hidden: string[];
}

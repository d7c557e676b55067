import type { Tab } from '../logic/state';
import { ConsoleScreen } from './console/ConsoleScreen';
import { HomeScreen } from './home/HomeScreen';
import { ModsScreen } from './mods/ModsScreen';
import type { Page } from './page';
import { SettingsScreen } from './settings/SettingsScreen';
import { SkinsScreen } from './skins/SkinsScreen';

/** The screen of each tab. A screen is built when its tab is entered and dropped when it is left. */
const SCREENS: Record<Tab, (props: { page: Page }) => preact.JSX.Element | null> = {
  home: HomeScreen,
  mods: ModsScreen,
  skins: SkinsScreen,
  console: ConsoleScreen,
  settings: SettingsScreen,
};

export function TabScreen({ page, tab }: { page: Page; tab: Tab }) {
  const Screen = SCREENS[tab];
  return <Screen key={tab} page={page} />;
}

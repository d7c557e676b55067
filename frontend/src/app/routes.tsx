import type { Tab } from '../logic/state';
import { ConsoleScreen } from '../screens/console/ConsoleScreen';
import { HomeScreen } from '../screens/home/HomeScreen';
import { ModsScreen } from '../screens/mods/ModsScreen';
import { SettingsScreen } from '../screens/settings/SettingsScreen';
import { SkinsScreen } from '../screens/skins/SkinsScreen';
import type { Page } from './page';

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

import type { Bridge } from '../bridge/types';
import type { Clock } from '../logic/clock';
import { ShellController } from '../logic/shell';
import { shellDeps } from '../logic/wire';
import { ConsoleController } from '../screens/console/ConsoleController';
import { HomeController } from '../screens/home/HomeController';
import { ModsController } from '../screens/mods/ModsController';
import { OnlineController } from '../screens/online/OnlineController';
import { UpdateController } from '../screens/overlays/UpdateController';
import { SettingsController } from '../screens/settings/SettingsController';
import type { ScreenContext, ScreenLifetime } from '../screens/shared/context';
import { SkinsController } from '../screens/skins/SkinsController';

/** Every controller of the page, built once and living as long as the page. */
export interface Page {
  shell: ShellController;
  home: HomeController;
  console: ConsoleController;
  settings: SettingsController;
  mods: ModsController;
  skins: SkinsController;
  online: OnlineController;
  update: UpdateController;
}

export function createPage(bridge: Bridge, clock: Clock, setReducedMotion: (on: boolean) => void): Page {
  const deps = shellDeps(bridge, clock, setReducedMotion);
  const shell = new ShellController(deps);
  const context: ScreenContext = { deps, shell };
  const console = new ConsoleController(context);
  return {
    shell,
    home: new HomeController(context, () => console.crashLog()),
    console,
    settings: new SettingsController(context),
    mods: new ModsController(context),
    skins: new SkinsController(context),
    online: new OnlineController(context),
    update: new UpdateController(context),
  };
}

function screenControllers(page: Page): ScreenLifetime[] {
  const { shell: _shell, ...screens } = page;
  return Object.values(screens);
}

/** The boot: the shell's sequence, and beside it each controller's own start. */
export function startPage(page: Page): Promise<void> {
  if (page.shell.hasStarted) return Promise.resolve();
  const booted = page.shell.start();
  for (const controller of screenControllers(page)) controller.start?.();
  return booted;
}

export async function stopPage(page: Page): Promise<void> {
  await Promise.all([page.shell.stop(), ...screenControllers(page).map((controller) => controller.stop?.())]);
}

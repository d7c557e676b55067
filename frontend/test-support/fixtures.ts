import type { Profile, Settings, Stored } from '../src/bridge/records';

export const defaultSettings: Settings = {
  startWithSystem: false,
  keepInTray: true,
  autoUpdate: true,
  betaChannel: false,
  systemNotifications: true,
  scale: 100,
  animations: 'system',
  animatedSkin: true,
  showVotes: true,
  memoryAuto: true,
  memoryGb: 4,
  fullscreen: false,
  onLaunch: 'minimize',
  javaArgs: '',
  discordPresence: true,
  crashReports: false,
  enabledMods: null,
};

export function profile(name: string, uuid = `uuid-${name}`): Profile {
  return { uuid, name, skin: null, capes: [] };
}

export function stored(overrides: Partial<Stored> = {}): Stored {
  return {
    settings: { ...defaultSettings },
    accounts: [],
    activeAccount: null,
    onboarded: false,
    disabledPersonalMods: [],
    recentServers: [],
    ...overrides,
  };
}

export function withAccounts(names: string[], active: string | null, onboarded = true): Stored {
  return stored({
    onboarded,
    accounts: names.map((name) => ({ uuid: `uuid-${name}`, name, skinUrl: null })),
    activeAccount: active ? `uuid-${active}` : null,
  });
}

import type { Profile, Settings, Stored } from '../src/bridge/records';
import defaults from './settings.json';

export const defaultSettings: Settings = defaults as Settings;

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

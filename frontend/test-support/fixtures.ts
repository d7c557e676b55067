import type { CatalogueMod, ConsoleEntry, Manifest, Profile, Settings, Stored } from '../src/bridge/records';
import baseCatalogue from './catalogue.json';
import baseMod from './catalogue-mod.json';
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

/** A catalogue for Minecraft 1.21.4 with no mode and no mod, unless given. */
export function manifest(over: Partial<Manifest> = {}): Manifest {
  return { ...(baseCatalogue as Manifest), ...over };
}

/** A catalogue mod: available, not shown by default, in the performance section. */
export function catalogueMod(id: string, over: Partial<CatalogueMod> = {}): CatalogueMod {
  return { ...(baseMod as Omit<CatalogueMod, 'id' | 'name'>), id, name: id.toUpperCase(), ...over };
}

/** A console entry at level info with the message `m{id}`, unless given. */
export function consoleEntry(id: number, over: Partial<ConsoleEntry> = {}): ConsoleEntry {
  return { id, time: null, level: 'info', thread: null, logger: null, message: `m${id}`, throwable: null, ...over };
}

/** `count` entries numbered from `from`. */
export function consoleEntries(from: number, count: number): ConsoleEntry[] {
  return Array.from({ length: count }, (_, i) => consoleEntry(from + i));
}

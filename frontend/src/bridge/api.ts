import type {
  ConsoleSnapshot,
  Manifest,
  PersonalMod,
  Profile,
  ProjectPage,
  SearchResult,
  ServerStatus,
  Settings,
  SiteFeed,
  SkinEntry,
  SkinListing,
  StorageUsage,
  Stored,
  SystemInfo,
  UpdateInfo,
} from './records';
import type { Bridge } from './types';

/** The part of a chosen or dropped file the page reads. */
export interface PageFile {
  name: string;
  arrayBuffer(): Promise<ArrayBuffer>;
}

/** Encodes a file name as a URI component: the header value the back end percent-decodes. */
export function fileNameHeader(name: string): string {
  return encodeURIComponent(name);
}

/**
 * The command wrappers: the only way the screens reach the launcher's commands. Each one makes
 * exactly one call and returns its promise; none catches, retries, caches or times out.
 */
export function makeDaredoveApi(bridge: Bridge) {
  const call = <T>(command: string, args: Record<string, unknown> = {}) =>
    bridge.invoke(command, args) as Promise<T>;
  return {
    getStored: () => call<Stored>('get_stored'),
    restoreSession: () => call<Profile | null>('restore_session'),
    login: () => call<Profile>('login'),
    useAccount: (uuid: string) => call<Profile>('use_account', { uuid }),
    removeAccount: (uuid: string) => call<Profile | null>('remove_account', { uuid }),
    saveSettings: (settings: Settings) => call<null>('save_settings', { settings }),
    finishOnboarding: () => call<null>('finish_onboarding'),
    getCatalogue: () => call<Manifest>('get_catalogue'),
    serverStatus: (host: string) => call<ServerStatus>('server_status', { host }),
    siteFeed: () => call<SiteFeed>('site_feed'),
    systemInfo: () => call<SystemInfo>('system_info'),
    storageUsage: () => call<StorageUsage>('storage_usage'),
    cleanStorage: () => call<number>('clean_storage'),
    openGameDir: () => call<null>('open_game_dir'),
    openLogsDir: () => call<null>('open_logs_dir'),
    gameConsole: (after: number) => call<ConsoleSnapshot>('game_console', { after }),
    clearConsole: () => call<null>('clear_game_console'),
    checkUpdate: () => call<UpdateInfo | null>('check_update'),
    installUpdate: () => call<null>('install_update'),
    listSkins: () => call<SkinListing>('list_skins'),
    addSkin: (bytes: ArrayLike<number>, name: string, model: string) =>
      call<SkinEntry>('add_skin', { bytes: Array.from(bytes), name, model }),
    renameSkin: (id: string, name: string) => call<string>('rename_skin', { id, name }),
    removeSkin: (id: string) => call<null>('remove_skin', { id }),
    applySkin: (texture: string, model: string, cape: string | null) =>
      call<Profile>('apply_skin', { texture, model, cape }),
    personalMods: () => call<PersonalMod[]>('list_personal_mods'),
    addPersonalMod: async (file: PageFile) => {
      const bytes = new Uint8Array(await file.arrayBuffer());
      return bridge.invoke('add_personal_mod', bytes, {
        headers: { 'x-filename': fileNameHeader(file.name) },
      }) as Promise<null>;
    },
    removePersonalMod: (id: string) => call<null>('remove_personal_mod', { id }),
    setPersonalModEnabled: (id: string, enabled: boolean) =>
      call<null>('set_personal_mod_enabled', { id, enabled }),
    updatePersonalMod: (id: string) => call<null>('update_personal_mod', { id }),
    searchModrinth: (query: string, offset: number) =>
      call<SearchResult>('search_modrinth', { query, offset }),
    /** Null: Modrinth has no such project. */
    modrinthProject: (project: string) => call<ProjectPage | null>('modrinth_project', { project }),
    installModrinthMod: (project: string) => call<string[]>('install_modrinth_mod', { project }),
    play: (mode?: string | null) => call<null>('play', { mode: mode ?? null, server: null }),
    playServer: (address: string) => call<null>('play', { mode: null, server: address }),
  };
}

export type DaredoveApi = ReturnType<typeof makeDaredoveApi>;

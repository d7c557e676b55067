// The records the back end's commands answer and its events carry, as the page reads them.

export interface Settings {
  startWithSystem: boolean;
  keepInTray: boolean;
  autoUpdate: boolean;
  betaChannel: boolean;
  systemNotifications: boolean;
  scale: number;
  animations: string;
  animatedSkin: boolean;
  showVotes: boolean;
  memoryAuto: boolean;
  memoryGb: number;
  fullscreen: boolean;
  onLaunch: string;
  javaArgs: string;
  discordPresence: boolean;
  crashReports: boolean;
  enabledMods: string[] | null;
}

export interface AccountRef {
  uuid: string;
  name: string;
  skinUrl: string | null;
}

export interface RecentServer {
  address: string;
  name: string;
}

export interface Stored {
  settings: Settings;
  accounts: AccountRef[];
  activeAccount: string | null;
  onboarded: boolean;
  disabledPersonalMods: string[];
  recentServers: RecentServer[];
}

export interface Profile {
  uuid: string;
  name: string;
  skin: { url: string; model: 'classic' | 'slim' } | null;
  capes: { id: string; name: string; url: string; active: boolean }[];
}

export interface Mode {
  id: string;
  name: string;
  image: string | null;
  host?: string;
}

export interface CatalogueMod {
  id: string;
  name: string;
  icon: string | null;
  version: string | null;
  description: string | null;
  category: string | null;
  default: boolean;
  hidden: boolean;
  available: boolean;
  file: { filename: string; url: string; sha512: string; size: number } | null;
  requires: string[];
}

export interface Manifest {
  schema: number;
  serial: number;
  minDaredoveVersion: string;
  minecraft: { version: string };
  fabric: { loader: string };
  server: { host: string };
  modes: Mode[];
  mods: CatalogueMod[];
}

export interface SystemInfo {
  totalMemoryGb: number;
  autoMemoryGb: number;
  java: string | null;
  daredove: string;
  store: boolean;
}

export interface StoragePart {
  id: string;
  label: string;
  bytes: number;
}

export interface StorageUsage {
  parts: StoragePart[];
  reclaimable: number;
  gameDir: string;
}

export interface ConsoleEntry {
  id: number;
  time: number | null;
  level: 'info' | 'warn' | 'error';
  thread: string | null;
  logger: string | null;
  message: string;
  throwable: string | null;
}

export interface ConsoleSnapshot {
  session: number;
  running: boolean;
  entries: ConsoleEntry[];
}

export interface SkinEntry {
  id: string;
  name: string;
  model: string;
  texture: string;
}

export interface SkinListing {
  library: SkinEntry[];
  defaults: SkinEntry[];
}

export interface InstallProgress {
  phase: 'java' | 'libraries' | 'assets' | 'mods';
  done: number;
  total: number;
}

/** A newer launcher; `triedBefore` when its installer already ran from this version and left it as it was. */
export interface UpdateInfo {
  version: string;
  triedBefore?: boolean;
}

export interface UpdateProgress {
  done: number;
  total: number | null;
}

export type PersonalModStatus =
  | { kind: 'ok' }
  | { kind: 'update'; builtFor: string; version: string }
  | { kind: 'outdated'; builtFor: string }
  | { kind: 'loader'; loader: string };

export interface PersonalMod {
  id: string;
  name: string;
  version: string | null;
  filename: string;
  /** Shown in place of the file name when given. */
  source: string | null;
  projectId: string | null;
  enabled: boolean;
  status: PersonalModStatus;
}

export interface SearchResult {
  hits: {
    projectId: string;
    slug: string;
    title: string;
    description: string;
    author: string;
    iconUrl: string | null;
    downloads: number;
  }[];
  totalHits: number;
}

export interface ProjectPage {
  id: string;
  slug: string;
  title: string;
  description: string;
  descriptionHtml: string;
  iconUrl: string | null;
  author: string | null;
  downloads: number;
  license: { id: string; name: string } | null;
  updated: string;
  sourceUrl: string | null;
  issuesUrl: string | null;
  wikiUrl: string | null;
  discordUrl: string | null;
  gallery: { url: string; rawUrl: string | null; title: string | null }[];
}

export interface ServerStatus {
  online: boolean;
  players: number | null;
  max: number | null;
  /** A PNG image as a data address, or null. */
  favicon: string | null;
}

export interface NewsItem {
  title: string;
  excerpt: string;
  image: string | null;
  url: string;
  /** A date-time text, as the site writes it. */
  publishedAt: string;
}

export interface ModeStatus {
  id: string;
  online: boolean | null;
  players: number | null;
}

export interface RecentVote {
  player: string;
  votedAt: string;
}

/** A part that the back end could not fetch is null. */
export interface SiteFeed {
  news: NewsItem[] | null;
  modes: ModeStatus[] | null;
  votes: RecentVote[] | null;
}

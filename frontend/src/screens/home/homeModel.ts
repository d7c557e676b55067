// What the home screen shows, derived from the catalogue, the settings, the system facts, the
// play state and the news. Plain functions, so the views only draw.
import type { InstallProgress, Manifest, Settings, SystemInfo } from '../../bridge/records';
import type { PlayState } from './HomeController';
import { UNKNOWN_PLAYERS, type LivePlayers } from '../shared/feedModel';

/** The plain Play button's destination; a catalogue mode of that id stands for the main server. */
export const DESTINATION = 'lobby';

const NBSP = '\u00a0';

export interface ModeTile {
  id: string;
  name: string;
  icon: string | null;
  /** Absent: no live state; null: offline; else the player count. */
  players?: Exclude<LivePlayers, undefined>;
  quickPlay: boolean;
}

export interface VersionChoice {
  id: string;
  loader: string;
  server: boolean;
  joinable: boolean;
  installed: boolean;
  sizeMb: number | null;
  mods: number;
}

/** The catalogue mods the mods screen lists and that can be installed. */
function listedMods(catalogue: Manifest) {
  return catalogue.mods.filter((mod) => !mod.hidden && mod.category !== null && mod.category !== '' && mod.available);
}

/** Names of the enabled catalogue mods, in catalogue order; null while there is no catalogue to read them from. */
export function enabledModNames(catalogue: Manifest | null, settings: Settings): string[] | null {
  if (!catalogue) return null;
  const chosen = settings.enabledMods;
  return listedMods(catalogue)
    .filter((mod) => (chosen === null ? mod.default : chosen.includes(mod.id)))
    .map((mod) => mod.name);
}

/** Said while the catalogue is missing: the next start installs its mods, so none is not zero. */
export const MODS_NOT_KNOWN = { count: '?', words: ' mods activés', names: 'Pas encore connus, en attente du catalogue' };

export function modsSummary(names: string[] | null): { count: string; words: string; names: string } {
  if (names === null) return MODS_NOT_KNOWN;
  const n = names.length;
  const plural = n > 1 ? 's' : '';
  let line = 'Minecraft sans mods';
  if (n > 0) line = names.slice(0, 3).join(', ') + (n > 3 ? ` et ${n - 3} autres` : '');
  return { count: String(n), words: ` mod${plural} activé${plural}`, names: line };
}

export function versionList(catalogue: Manifest | null, info: SystemInfo | null): VersionChoice[] {
  if (!catalogue) {
    return [{ id: '…', loader: 'Fabric', server: true, joinable: true, installed: false, sizeMb: null, mods: 0 }];
  }
  return [
    {
      id: catalogue.minecraft.version,
      loader: `Fabric ${catalogue.fabric.loader}`,
      server: true,
      joinable: true,
      installed: info?.java != null,
      sizeMb: null,
      mods: listedMods(catalogue).length,
    },
  ];
}

export function selectedVersion(versions: VersionChoice[], id: string | undefined): VersionChoice {
  return versions.find((version) => version.id === id) ?? versions[0];
}

export function versionLine(version: VersionChoice): string {
  const loader = version.loader.split(' ')[0];
  return `Minecraft ${version.id} · ${loader}${version.joinable ? '' : ' · solo'}`;
}

export function versionAvailability(version: VersionChoice): string {
  let text = version.installed ? 'Installée' : 'À télécharger';
  if (!version.installed && version.sizeMb !== null) text += ` (${version.sizeMb} Mo)`;
  if (version.mods > 0) text += ` · ${version.mods} mods du catalogue`;
  return text;
}

export function modeTiles(
  catalogue: Manifest | null,
  players: (modeId: string) => LivePlayers,
): ModeTile[] {
  if (!catalogue) return [];
  return catalogue.modes.map((mode) => {
    const tile: ModeTile = { id: mode.id, name: mode.name, icon: mode.image, quickPlay: Boolean(mode.host) };
    const live = players(mode.id);
    if (live !== undefined) tile.players = live;
    return tile;
  });
}

export function tileClickable(tile: ModeTile): boolean {
  return tile.id === DESTINATION || tile.quickPlay;
}

export function tileDisabled(tile: ModeTile, busy: boolean): boolean {
  return busy || tile.players === null;
}

/** The tile's state as it reads on it. */
function stateWord(tile: ModeTile): string | null {
  if (tile.players === undefined) return null;
  if (tile.players === null) return 'hors ligne';
  if (tile.players === UNKNOWN_PLAYERS) return 'joueurs inconnus';
  return `${tile.players} en jeu`;
}

/** The tile's name for a screen reader: what it shows first, then what a click does. */
export function tileLabel(tile: ModeTile): string {
  const word = stateWord(tile);
  const shown = word === null ? tile.name : `${tile.name} ${word}`;
  return tileClickable(tile) ? `${shown}, jouer` : shown;
}

export function hintText(tiles: ModeTile[]): string {
  const destination = tiles.find((tile) => tile.id === DESTINATION)?.name ?? 'Lobby';
  if (tiles.some((tile) => tile.quickPlay)) {
    return `Clique sur un mode pour t'y connecter directement. «${NBSP}Jouer${NBSP}» te mène au ${destination}.`;
  }
  return `«${NBSP}Jouer${NBSP}» te connecte au ${destination}, puis tu choisis ton mode avec la boussole.`;
}

export function progressFraction(progress: InstallProgress | undefined): number {
  if (!progress || !(progress.total > 0)) return 0;
  return progress.done / progress.total;
}

export function playLabel(play: PlayState): string {
  if (play.kind === 'ready') return 'Jouer';
  if (play.kind === 'running') return 'En jeu';
  if (!play.progress) return 'Préparation';
  return `${progressPercent(play.progress)} %`;
}

/** The whole percentage, rounded down; counted in integers so that 29/100 reads 29, not 28. */
export function progressPercent({ done, total }: InstallProgress): number {
  return total > 0 ? Math.floor((done * 100) / total) : 0;
}

export const PHASE_LABELS: Record<InstallProgress['phase'], string> = {
  java: 'Installation de Java',
  libraries: 'Téléchargement de Minecraft',
  assets: 'Téléchargement des ressources',
  mods: 'Installation des mods',
};

const counts = new Intl.NumberFormat('fr-FR');

/** The "{done}/{total}" figures of the progress line, with French digit groups. */
export function progressFigures(progress: InstallProgress): string {
  return `${counts.format(progress.done)}/${counts.format(progress.total)}`;
}

/** "3 mars": the day as a number and the month's full name, local time; unreadable text as is. */
export function newsDate(publishedAt: string): string {
  const date = new Date(publishedAt);
  if (Number.isNaN(date.getTime())) return publishedAt;
  return date.toLocaleDateString('fr-FR', { day: 'numeric', month: 'long' });
}

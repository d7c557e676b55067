import { describe, expect, it } from 'vitest';
import type { CatalogueMod } from '../src/bridge/records';
import {
  enabledModNames,
  hintText,
  modeTiles,
  modsSummary,
  playLabel,
  progressFigures,
  progressFraction,
  tileClickable,
  tileDisabled,
  tileLabel,
  versionLine,
  versionList,
} from '../src/screens/home/homeModel';
import { defaultSettings, manifest } from '../test-support/fixtures';

const NBSP = '\u00a0';

function mod(id: string, over: Partial<CatalogueMod> = {}): CatalogueMod {
  return {
    id,
    name: id[0].toUpperCase() + id.slice(1),
    icon: null,
    version: '1',
    description: null,
    category: 'perf',
    default: true,
    hidden: false,
    available: true,
    file: null,
    requires: [],
    ...over,
  };
}

const catalogue = manifest;

describe('enabled mods and the mods summary', () => {
  const mods = [
    mod('sodium'),
    mod('iris', { default: false }),
    mod('lithium'),
    mod('hidden', { hidden: true }),
    mod('library', { category: null }),
    mod('gone', { available: false }),
    mod('zoomify'),
    mod('modmenu'),
  ];

  it('follows the defaults while the player never chose, and the chosen ids after', () => {
    const cat = catalogue({ mods });
    expect(enabledModNames(cat, defaultSettings)).toEqual(['Sodium', 'Lithium', 'Zoomify', 'Modmenu']);
    const chosen = { ...defaultSettings, enabledMods: ['iris', 'hidden', 'gone', 'library', 'sodium'] };
    expect(enabledModNames(cat, chosen)).toEqual(['Sodium', 'Iris']);
    // Without a catalogue the enabled mods are not known: the next start installs the catalogue's.
    expect(enabledModNames(null, defaultSettings)).toBeNull();
    expect(enabledModNames(null, chosen)).toBeNull();
    expect(modsSummary(null)).toEqual({ count: '?', words: ' mods activés', names: 'Pas encore connus, en attente du catalogue' });
  });

  it.each([
    { names: [], count: '0', words: ' mod activé', line: 'Minecraft sans mods' },
    { names: ['Sodium'], count: '1', words: ' mod activé', line: 'Sodium' },
    { names: ['A', 'B', 'C'], count: '3', words: ' mods activés', line: 'A, B, C' },
    { names: ['A', 'B', 'C', 'D'], count: '4', words: ' mods activés', line: 'A, B, C et 1 autres' },
  ])('$count mods', ({ names, count, words, line }) => {
    expect(modsSummary(names)).toEqual({ count, words, names: line });
  });
});

describe('mode tiles and the hint', () => {
  const modes = [
    { id: 'lobby', name: 'Hub', image: null },
    { id: 'skyblock', name: 'Skyblock', image: 'sky.png', host: 'sky.example' },
    { id: 'survie', name: 'Survie', image: null },
  ];
  const live: Record<string, number | null> = { skyblock: null, survie: 12 };
  const tiles = modeTiles(catalogue({ modes }), (id) => live[id]);

  it('gives each tile its live state, clickability and name', () => {
    const table = tiles.map((tile) => ({
      id: tile.id,
      clickable: tileClickable(tile),
      idle: tileDisabled(tile, false),
      busy: tileDisabled(tile, true),
      label: tileLabel(tile),
    }));
    expect(table).toEqual([
      { id: 'lobby', clickable: true, idle: false, busy: true, label: 'Hub, jouer' },
      { id: 'skyblock', clickable: true, idle: true, busy: true, label: 'Skyblock hors ligne, jouer' },
      { id: 'survie', clickable: false, idle: false, busy: true, label: 'Survie 12 en jeu' },
    ]);
    expect('players' in tiles[0]).toBe(false);
    const one = modeTiles(catalogue({ modes: [modes[2]] }), () => 1)[0];
    expect(tileLabel(one)).toBe('Survie 1 en jeu');
  });

  it('names the destination, or the Lobby without one, and offers quick play when a mode has a host', () => {
    expect(hintText(tiles)).toBe(
      `Clique sur un mode pour t'y connecter directement. «${NBSP}Jouer${NBSP}» te mène au Hub.`,
    );
    const plain = modeTiles(catalogue({ modes: [modes[2]] }), () => undefined);
    expect(hintText(plain)).toBe(
      `«${NBSP}Jouer${NBSP}» te connecte au Lobby, puis tu choisis ton mode avec la boussole.`,
    );
    expect(hintText([])).toBe(hintText(plain));
  });
});

describe('the play button', () => {
  it.each([
    { play: { kind: 'ready' as const }, label: 'Jouer' },
    { play: { kind: 'ready' as const, error: 'Aucun compte connecté.' }, label: 'Jouer' },
    { play: { kind: 'installing' as const }, label: 'Préparation' },
    { play: { kind: 'installing' as const, progress: { phase: 'java' as const, done: 0, total: 0 } }, label: '0 %' },
    { play: { kind: 'installing' as const, progress: { phase: 'assets' as const, done: 29, total: 100 } }, label: '29 %' },
    { play: { kind: 'installing' as const, progress: { phase: 'assets' as const, done: 2, total: 3 } }, label: '66 %' },
    { play: { kind: 'running' as const }, label: 'En jeu' },
  ])('$label', ({ play, label }) => {
    expect(playLabel(play)).toBe(label);
  });

  it('writes the figures with French digit groups, and 0/0 for an empty phase', () => {
    expect(progressFigures({ phase: 'assets', done: 1234, total: 3456 })).toBe('1\u202f234/3\u202f456');
    expect(progressFigures({ phase: 'java', done: 0, total: 0 })).toBe('0/0');
    expect(progressFraction({ phase: 'java', done: 0, total: 0 })).toBe(0);
    expect(progressFraction(undefined)).toBe(0);
  });

  it('shows the catalogue version, or the placeholder before it loads', () => {
    const cat = catalogue({ mods: [mod('sodium'), mod('hidden', { hidden: true })] });
    const [loaded] = versionList(cat, null);
    expect(loaded).toMatchObject({ id: '1.21.4', loader: 'Fabric 0.16.10', installed: false, mods: 1 });
    expect(versionLine(loaded)).toBe('Minecraft 1.21.4 · Fabric');
    expect(versionList(cat, { totalMemoryGb: 8, autoMemoryGb: 4, java: '21', daredove: '1', store: false })[0].installed).toBe(true);
    const [placeholder] = versionList(null, null);
    expect(versionLine(placeholder)).toBe('Minecraft … · Fabric');
    expect(versionLine({ ...loaded, joinable: false })).toBe('Minecraft 1.21.4 · Fabric · solo');
  });
});

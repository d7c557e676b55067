import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { CatalogueMod, PersonalMod, PersonalModStatus } from '../src/bridge/records';
import { systemClock } from '../src/logic/clock';
import {
  catalogueCount,
  catalogueEntries,
  compactNumber,
  countLine,
  droppedJars,
  licenceText,
  longDateText,
  opensLink,
  personalCount,
  statusText,
} from '../src/screens/mods/modsModel';
import { createPage, startPage } from '../src/app/page';
import { FakeBridge } from '../test-support/fakeBridge';
import { catalogueMod, defaultSettings, manifest, withAccounts } from '../test-support/fixtures';

const mod = catalogueMod;
const catalogue = (mods: CatalogueMod[]) => manifest({ mods });
const personal = (id: string, status: PersonalModStatus = { kind: 'ok' }, more: Partial<PersonalMod> = {}): PersonalMod => ({
  id,
  name: id,
  version: null,
  filename: id,
  source: null,
  projectId: null,
  enabled: true,
  status,
  ...more,
});
const outdated: PersonalModStatus = { kind: 'outdated', builtFor: '1.20.1' };
const update: PersonalModStatus = { kind: 'update', builtFor: '1.20.1', version: '2.0' };

/** A signed-in page over a fake bridge; `mods` is the screen's controller. */
async function setup(answers: Record<string, (args: any) => unknown> = {}) {
  const bridge = new FakeBridge({
    restore_session: () => ({ uuid: 'u', name: 'Joueur', skin: null, capes: [] }),
    get_stored: () => withAccounts(['Joueur'], 'Joueur'),
    get_catalogue: () => catalogue([mod('a', { default: true }), mod('b', { default: true }), mod('c')]),
    list_personal_mods: () => [personal('one.jar')],
    ...answers,
  });
  const page = createPage(bridge, systemClock, () => {});
  await startPage(page);
  await vi.advanceTimersByTimeAsync(0);
  return { bridge, mods: page.mods, shell: page.shell };
}

beforeEach(() => vi.useFakeTimers());
afterEach(() => vi.useRealTimers());

describe('catalogue switches', () => {
  it('the first switch turns the default list into an explicit one, stored whole 300 ms later', async () => {
    const { bridge, mods, shell } = await setup();
    mods.toggleCatalogue('c', true);
    expect(shell.state.stored?.settings.enabledMods).toEqual(['a', 'b', 'c']);
    mods.toggleCatalogue('a', false);
    mods.toggleCatalogue('b', true); // already there: not repeated
    expect(shell.state.stored?.settings.enabledMods).toEqual(['b', 'c']);
    await vi.advanceTimersByTimeAsync(300);
    expect(bridge.callsOf('save_settings').map((call) => (call.args as any).settings.enabledMods)).toEqual([['b', 'c']]);
  });

  it('lists only shown mods with a category, keeps ids of mods that became unavailable, and counts enabled available ones', () => {
    const cat = catalogue([
      mod('a', { default: true }),
      mod('gone', { default: true, available: false }),
      mod('hidden', { hidden: true }),
      mod('nocat', { category: null }),
      mod('empty', { category: '' }),
      mod('d', { description: 'Plus vite.' }),
    ]);
    const defaults = catalogueEntries(cat, defaultSettings);
    expect(defaults.map((entry) => [entry.id, entry.enabled, entry.description])).toEqual([
      ['a', true, ''],
      ['gone', false, ''], // a default that is not available is not in the default list
      ['d', false, 'Plus vite.'],
    ]);
    const chosen = catalogueEntries(cat, { ...defaultSettings, enabledMods: ['gone', 'd'] });
    expect(chosen.map((entry) => entry.enabled)).toEqual([false, true, true]);
    expect(catalogueCount(chosen)).toBe(1);
    expect(catalogueEntries(null, defaultSettings)).toEqual([]);
  });
});

describe('personal mods', () => {
  it('lists on entering the tab; a failed listing goes to the alert and keeps the list', async () => {
    const { bridge, mods, shell } = await setup();
    mods.enter();
    await vi.advanceTimersByTimeAsync(0);
    expect(mods.state.personal.map((m) => m.id)).toEqual(['one.jar']);
    bridge.answer('list_personal_mods', () => {
      throw 'Fichier de version illisible : tronqué';
    });
    mods.enter();
    await vi.advanceTimersByTimeAsync(0);
    expect(mods.state.personal.map((m) => m.id)).toEqual(['one.jar']);
    expect(shell.state.error).toBe('Fichier de version illisible : tronqué');
  });

  it('a switch shows at once and is not reverted by a failure', async () => {
    const { bridge, mods, shell } = await setup();
    await mods.refetch();
    bridge.hold('set_personal_mod_enabled');
    const done = mods.togglePersonal('one.jar', false);
    expect(mods.state.personal[0].enabled).toBe(false);
    expect(bridge.callsOf('set_personal_mod_enabled')[0].args).toEqual({ id: 'one.jar', enabled: false });
    bridge.settle('set_personal_mod_enabled', { error: "Impossible d'enregistrer les réglages : disque plein" });
    await done;
    expect(mods.state.personal[0].enabled).toBe(false);
    expect(shell.state.error).toBe("Impossible d'enregistrer les réglages : disque plein");
  });

  it.each([
    { action: 'update', command: 'update_personal_mod' },
    { action: 'remove', command: 'remove_personal_mod' },
  ] as const)('$action lists again on success only', async ({ action, command }) => {
    const { bridge, mods, shell } = await setup();
    const run = (id: string) => (action === 'update' ? mods.updatePersonal(id) : mods.removePersonal(id));
    const before = bridge.callsOf('list_personal_mods').length;
    await run('one.jar');
    expect(bridge.callsOf(command)[0].args).toEqual({ id: 'one.jar' });
    expect(bridge.callsOf('list_personal_mods')).toHaveLength(before + 1);
    bridge.answer(command, () => {
      throw 'Erreur réseau : délai dépassé';
    });
    await run('one.jar');
    expect(shell.state.error).toBe('Erreur réseau : délai dépassé');
    expect(bridge.callsOf('list_personal_mods')).toHaveLength(before + 1);
  });

  it('sends files one at a time, reports every failure in one message, then lists again', async () => {
    const failures: Record<string, string> = {
      'b.jar': '« b.jar » n\'est pas un mod Minecraft (.jar).',
      'c.JAR': 'Erreur disque : plein',
    };
    const { bridge, mods, shell } = await setup();
    const order: string[] = [];
    bridge.answer('add_personal_mod', () => {
      const name = decodeURIComponent(bridge.calls.at(-1)!.headers!['x-filename']);
      order.push(name);
      if (failures[name]) throw failures[name];
      return null;
    });
    const file = (name: string) => ({ name, arrayBuffer: async () => new Uint8Array([80, 75]).buffer });
    const unreadable = { name: 'd.jar', arrayBuffer: () => Promise.reject('Lecture du fichier impossible') };
    const before = bridge.callsOf('list_personal_mods').length;
    await mods.addFiles([file('a.jar'), file('b.jar'), unreadable, file('c.JAR')]);
    expect(order).toEqual(['a.jar', 'b.jar', 'c.JAR']);
    expect(shell.state.error).toBe(
      '« b.jar » n\'est pas un mod Minecraft (.jar). Lecture du fichier impossible Erreur disque : plein',
    );
    expect(bridge.callsOf('list_personal_mods')).toHaveLength(before + 1);
  });

  it('an install lists again; its own failure rejects without touching the alert', async () => {
    const { bridge, mods, shell } = await setup();
    const before = bridge.callsOf('list_personal_mods').length;
    await mods.install('AANobbMI');
    expect(bridge.callsOf('install_modrinth_mod')[0].args).toEqual({ project: 'AANobbMI' });
    expect(bridge.callsOf('list_personal_mods')).toHaveLength(before + 1);
    bridge.answer('install_modrinth_mod', () => {
      throw 'Fichier corrompu après téléchargement : sodium.jar';
    });
    await expect(mods.install('AANobbMI')).rejects.toBe('Fichier corrompu après téléchargement : sodium.jar');
    expect(shell.state.error).toBeNull();
  });
});

describe('what the screen writes', () => {
  it.each([
    { mods: [], line: '0 mod', count: 0 },
    { mods: [personal('a')], line: '1 mod', count: 1 },
    { mods: [personal('a'), personal('b', outdated), personal('c', { kind: 'ok' }, { enabled: false })], line: '3 mods · 1 ne peut pas être chargé en 1.21.4', count: 1 },
    { mods: [personal('a', update), personal('b', { kind: 'loader', loader: 'Forge' })], line: '2 mods · 2 ne peuvent pas être chargés en 1.21.4', count: 0 },
  ])('count line "$line", badge $count', ({ mods, line, count }) => {
    expect(countLine(mods, '1.21.4')).toBe(line);
    expect(personalCount(mods)).toBe(count);
  });

  it.each([
    { status: { kind: 'ok' } as PersonalModStatus, text: null },
    { status: update, text: { text: 'Prévu pour Minecraft 1.20.1. Une version pour 1.21.4 existe\u00a0: 2.0.', tone: 'accent' } },
    { status: outdated, text: { text: 'Prévu pour Minecraft 1.20.1\u00a0: il ne se chargera pas en 1.21.4.', tone: 'error' } },
    {
      status: { kind: 'loader', loader: 'NeoForge' } as PersonalModStatus,
      text: { text: 'Mod NeoForge\u00a0: le Brisel Daredove utilise Fabric, il ne se chargera pas.', tone: 'error' },
    },
  ])('status $status.kind', ({ status, text }) => {
    expect(statusText(status, '1.21.4')).toEqual(text);
  });

  it('takes only dropped names ending in ".jar" in lower case', () => {
    const names = ['a.jar', 'B.JAR', 'c.Jar', 'notes.txt', 'jar', 'd.jar.zip', 'é.jar'];
    expect(droppedJars(names.map((name) => ({ name }))).map((file) => file.name)).toEqual(['a.jar', 'é.jar']);
  });

  it.each([
    [999, '999'],
    [1234, '1,2\u00a0k'],
    [12345, '12,3\u00a0k'],
    [2500000, '2,5\u00a0M'],
    [3100000000, '3,1\u00a0Md'],
  ])('compact number %d is "%s"', (count, text) => {
    expect(compactNumber(count)).toBe(text);
  });

  it('long dates and licences', () => {
    expect(longDateText('2024-03-05T10:00:00Z')).toBe('5 mars 2024');
    expect(licenceText({ id: 'LicenseRef-All-Rights-Reserved', name: '' })).toBe('All Rights Reserved');
    expect(licenceText({ id: 'MIT', name: 'MIT License' })).toBe('MIT License');
    expect(licenceText({ id: '', name: '' })).toBe('');
    expect(licenceText(null)).toBe('');
  });

  it.each([
    ['https://example.org/a', 0, true],
    ['http://example.org/a', 0, true],
    ['https://example.org/a', 1, false],
    ['HTTPS://example.org/a', 0, false],
    ['/relative', 0, false],
    ['mailto:a@example.org', 0, false],
    ['javascript:alert(1)', 0, false],
    [null, 0, false],
  ] as const)('a click on %s with button %d opens: %s', (href, button, opens) => {
    expect(opensLink(href, button)).toBe(opens);
  });
});

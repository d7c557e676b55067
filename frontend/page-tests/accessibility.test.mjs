// Every screen, dialog and popover of the page checked by axe-core against WCAG 2.1 A and AA:
// no serious or critical violation. What it found is printed with the elements it found it on.
import assert from 'node:assert/strict';
import { createRequire } from 'node:module';
import { after, before, describe, it } from 'node:test';
import { catalogueMod, catalogueWith, launch, openPage, profileOf, storedWith } from './harness.mjs';

const axeSource = createRequire(import.meta.url).resolve('axe-core/axe.min.js');

let chromium;
before(async () => {
  chromium = await launch();
});
after(async () => {
  await chromium?.close();
});

const catalogue = catalogueWith({
  modes: [
    { id: 'lobby', name: 'Lobby', image: null },
    { id: 'survie', name: 'Survie', image: null, host: 'survie.brisel.example' },
  ],
  mods: [
    catalogueMod('sodium', 'Sodium', 'performance', { default: true }),
    catalogueMod('distant', 'Distant Horizons', 'visual', { available: false, default: true }),
  ],
});
const NEWS = {
  title: 'La saison 4 de la Survie commence',
  excerpt: 'Nouvelle carte, nouveaux donjons et un classement remis à zéro.',
  image: null,
  url: 'https://brisel.example/blog/saison-4',
  publishedAt: '2026-03-03T18:00:00+01:00',
};
const hit = (n) => ({
  projectId: `p${n}`,
  slug: `mod-${n}`,
  title: `Mod numéro ${n}`,
  description: `Ce mod fait la chose ${n}.`,
  author: `auteur${n}`,
  iconUrl: null,
  downloads: 1234 * n,
});
const lines = Array.from({ length: 60 }, (_, i) => ({
  id: i + 1,
  time: 1_700_000_000_000 + i * 1000,
  level: ['info', 'warn', 'error'][i % 3],
  thread: 'Render thread',
  logger: 'net.minecraft.client.Minecraft',
  message: `Ligne ${i + 1}`,
  throwable: i === 59 ? 'java.lang.IllegalStateException: x\n\tat a.b(C.java:1)' : null,
}));

const app = (more = {}) => ({
  restore_session: { value: { ...profileOf('Steve'), capes: [{ id: 'cape-1', name: 'Migrateur', url: null, active: true }] } },
  get_stored: { value: storedWith(['Steve', 'Alex'], 'Steve', true, { settings: { autoUpdate: false } }) },
  get_catalogue: { value: catalogue },
  site_feed: { value: { news: [NEWS, { ...NEWS, title: 'Le Créatif passe en 1.21' }], modes: [{ id: 'lobby', online: true, players: 42 }, { id: 'survie', online: false, players: null }], votes: [] } },
  server_status: { value: { online: false, players: null, max: null, favicon: null } },
  system_info: { value: { totalMemoryGb: 16, autoMemoryGb: 6, java: '21.0.5', daredove: '0.3.0', store: false } },
  list_skins: { value: { library: [], defaults: [] } },
  list_personal_mods: { value: [] },
  search_modrinth: { value: { hits: [hit(1), hit(2), hit(3)], totalHits: 3 } },
  game_console: { value: { session: 1, running: false, entries: lines } },
  storage_usage: { value: { parts: [{ id: 'assets', label: 'Ressources', bytes: 812345678 }], reclaimable: 0, gameDir: '/home/steve/.brisel-daredove' } },
  ...more,
});

/** The serious and critical violations on the page as it is, one line each. */
async function violations(page) {
  await page.evaluate(() => document.fonts.ready);
  if (!(await page.evaluate(() => 'axe' in window))) await page.addScriptTag({ path: axeSource });
  const found = await page.evaluate(async () => {
    const result = await window.axe.run(document, {
      runOnly: { type: 'tag', values: ['wcag2a', 'wcag2aa', 'wcag21a', 'wcag21aa'] },
      resultTypes: ['violations'],
    });
    return result.violations
      .filter((v) => v.impact === 'serious' || v.impact === 'critical')
      .flatMap((v) => v.nodes.map((n) => `${v.id} (${v.impact}): ${n.target.join(' ')} — ${n.failureSummary.split('\n')[1]?.trim() ?? ''}`));
  });
  return found;
}

const nav = (page, name) => page.getByRole('navigation').first().getByRole('button', { name, exact: true }).click();

// Each view: how to reach it from the first screen, and what shows it is there.
const VIEWS = [
  ['home', async () => {}, (page) => page.getByText('Lobby').first()],
  ['version picker', (page) => page.locator('.version-trigger').click(), (page) => page.getByRole('dialog', { name: 'Version de Minecraft' })],
  ['account menu', (page) => page.locator('.account-trigger').click(), (page) => page.getByRole('dialog', { name: 'Comptes' })],
  ['mods catalogue', (page) => nav(page, 'Mods'), (page) => page.getByText('Distant Horizons')],
  [
    'Modrinth search',
    async (page) => {
      await nav(page, 'Mods');
      await page.getByRole('tab', { name: /Mes mods/ }).click();
      await page.getByRole('button', { name: 'Rechercher un mod' }).click();
    },
    (page) => page.getByText('Mod numéro 3'),
  ],
  ['skins', (page) => nav(page, 'Skins'), (page) => page.getByRole('heading', { name: 'Mes skins' })],
  [
    'skin editor',
    async (page) => {
      await nav(page, 'Skins');
      await page.getByRole('button', { name: 'Modifier le skin' }).click();
    },
    (page) => page.getByRole('heading', { name: 'Modifier le skin' }),
  ],
  ['console', (page) => nav(page, 'Console'), (page) => page.getByText('Ligne 60').first()],
  ['crash dialog', (page) => page.evaluate(() => window.fakeBridge.emit('game-exited', 1)), (page) => page.getByText("Minecraft s'est arrêté")],
  ...['Générales', 'Apparence', 'Jeu', 'Stockage', 'Intégrations', 'À propos'].map((section) => [
    `settings: ${section}`,
    async (page) => {
      await page.getByRole('button', { name: 'Paramètres' }).first().click();
      await page.getByRole('navigation', { name: 'Paramètres' }).getByRole('button', { name: section }).click();
    },
    (page) => page.locator('.settings-section-title', { hasText: section }),
  ]),
];

describe('accessibility', () => {
  for (const [name, reach, shown] of VIEWS) {
    it(`${name}: no serious or critical violation of WCAG 2.1 AA`, async () => {
      const page = await openPage(chromium.browser, app());
      await page.locator('.play-button').waitFor();
      await reach(page);
      await shown(page).waitFor();
      // Animations at their end: a panel fading in is not yet its own colour.
      await page.evaluate(() => Promise.all(document.getAnimations().map((a) => a.finished.catch(() => {}))));
      assert.deepEqual(await violations(page), []);
      await page.context().close();
    });
  }

  it('onboarding: no serious or critical violation of WCAG 2.1 AA', async () => {
    const page = await openPage(chromium.browser, { ...app(), restore_session: { value: null }, get_stored: { value: storedWith([], null, false) } });
    await page.getByRole('button').first().waitFor();
    assert.deepEqual(await violations(page), []);
    await page.context().close();
  });
});

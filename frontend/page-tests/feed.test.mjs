import assert from 'node:assert/strict';
import { after, before, describe, it } from 'node:test';
import { VOTE_TURN_MS, launch, openPage, profileOf, runClockUntilVisible, screenshot, storedWith, waitForCall } from './harness.mjs';

let chromium;
before(async () => {
  chromium = await launch();
});
after(async () => {
  await chromium?.close();
});

// A 4 × 4 PNG in the accent colour, as a favicon or a thumbnail (outside addresses never load here).
const PNG =
  'data:image/png;base64,iVBORw0KGgoAAAANSUhEUgAAAAQAAAAECAIAAAAmkwkpAAAAEklEQVR4nGPYuWQJHDGQxgEA1lwYQXcD8b4AAAAASUVORK5CYII=';

const catalogue = {
  schema: 1,
  serial: 1,
  minDaredoveVersion: '0.3.0',
  minecraft: { version: '1.21.1' },
  fabric: { loader: '0.16.9' },
  server: { host: 'play.brisel.example' },
  modes: [
    { id: 'survie', name: 'Survie', image: null, host: 'survie.brisel.example' },
    { id: 'creatif', name: 'Créatif', image: null },
  ],
  mods: [],
};

const recentServers = [
  { address: 'mc.amis.example', name: 'Les amis' },
  { address: 'PLAY.BRISEL.EXAMPLE:25565', name: 'Brisel' },
  { address: 'build.example:25570', name: 'Constructions du dimanche' },
];

function home(feed, status, extra = {}) {
  const stored = storedWith(['Steve'], 'Steve');
  stored.recentServers = recentServers;
  return {
    restore_session: { value: profileOf('Steve') },
    get_stored: { value: stored },
    get_catalogue: { value: catalogue },
    site_feed: { value: feed },
    server_status: status,
    ...extra,
  };
}

const news = [
  {
    title: 'La saison 4 de la Survie commence',
    excerpt: 'Nouvelle carte, nouveaux donjons et un classement remis à zéro pour tout le monde.',
    image: PNG,
    url: 'https://brisel.example/blog/saison-4',
    publishedAt: '2026-03-03T18:00:00+01:00',
  },
  {
    title: 'Le Créatif passe en 1.21',
    excerpt: 'Les parcelles sont agrandies.',
    image: PNG,
    url: 'https://brisel.example/blog/creatif',
    publishedAt: '2026-02-20T10:00:00+01:00',
  },
  {
    title: 'Tournoi de la Saint-Valentin',
    excerpt: 'Les résultats sont tombés.',
    image: null,
    url: 'https://brisel.example/blog/tournoi',
    publishedAt: '2026-02-14T10:00:00+01:00',
  },
];

describe('home: news, status and other servers', () => {
  it('without news: the welcome heading, the empty list, the pending status', async () => {
    const page = await openPage(
      chromium.browser,
      home({ news: [], modes: null, votes: [] }, { hold: true }),
    );
    await page.getByRole('heading', { name: 'Bienvenue sur Brisel Games' }).waitFor();
    await page.getByText('Aucune actualité à afficher pour le moment.').waitFor();
    await page.getByText('Recherche du serveur…').waitFor();
    await screenshot(page, 'home-without-news');
    assert.deepEqual(page.errors, []);
    await page.context().close();
  });

  it('with news: the featured item, the list, the online count, the other servers and the votes', async () => {
    const page = await openPage(
      chromium.browser,
      home(
        {
          news,
          modes: [{ id: 'survie', online: true, players: 42 }],
          votes: [{ player: 'Steve_42', votedAt: '2026-12-16T10:00:00Z' }, { player: 'Alex', votedAt: '' }],
        },
        { value: { online: true, players: 128, max: 500, favicon: PNG } },
      ),
      { stoppedClock: true },
    );
    // The page's clock stands still, so the ticker shows the first vote until it is moved on.
    await runClockUntilVisible(page, page.getByTitle('Voter pour Brisel Games'));
    await page.getByRole('heading', { level: 1, name: 'La saison 4 de la Survie commence' }).waitFor();
    assert.equal(await page.locator('.featured-label time').textContent(), '3 mars');
    const list = page.getByRole('region', { name: 'Actualités' });
    assert.deepEqual(await list.locator('.news-title').allTextContents(), [
      'Le Créatif passe en 1.21',
      'Tournoi de la Saint-Valentin',
    ]);
    await page.getByRole('status').filter({ hasText: 'En ligne' }).waitFor();
    assert.match(await page.getByRole('status').textContent(), /En ligne·128 joueurs/);

    const strip = page.getByRole('region', { name: 'Tes autres serveurs' });
    await strip.waitFor();
    const buttons = strip.getByRole('button');
    assert.deepEqual(await buttons.evaluateAll((b) => b.map((x) => x.ariaLabel)), [
      'Jouer sur Les amis (mc.amis.example)',
      'Jouer sur Constructions du dimanche (build.example:25570)',
    ]);
    await strip.locator('img').first().waitFor();
    await waitForCall(page, 'server_status', 3);

    const ticker = page.getByTitle('Voter pour Brisel Games');
    await ticker.waitFor();
    assert.equal(await ticker.textContent(), 'Steve_42 a voté pour le serveur');
    assert.match(await ticker.locator('img').getAttribute('src'), /\/helm\/Steve_42\/48\.png$/);
    await screenshot(page, 'home-with-news');
    await page.clock.runFor(VOTE_TURN_MS);
    await ticker.filter({ hasText: 'Alex a voté pour le serveur' }).waitFor();
    await page.clock.resume();

    await page.getByRole('button', { name: "Lire l'article" }).click();
    await list.getByRole('button', { name: /Tournoi/ }).click();
    await list.getByRole('button', { name: 'Tout lire' }).click();
    await ticker.click();
    const opened = await page.evaluate(() =>
      window.fakeBridge.callsOf('plugin:opener|open_url').map((c) => c.args.url),
    );
    assert.deepEqual(opened, [
      'https://brisel.example/blog/saison-4',
      'https://brisel.example/blog/tournoi',
      'https://brisel.example/blog',
      'https://brisel.example/vote',
    ]);

    await strip.getByRole('button', { name: /Les amis/ }).click();
    await waitForCall(page, 'play');
    assert.deepEqual(page.errors, []);
    await page.context().close();
  });

  it('a server that answers offline shows Hors ligne', async () => {
    const page = await openPage(
      chromium.browser,
      home({ news: null, modes: null, votes: null }, { value: { online: false, players: null, max: null, favicon: null } }),
    );
    await page.getByRole('status').filter({ hasText: 'Hors ligne' }).waitFor();
    assert.equal(await page.getByTitle('Voter pour Brisel Games').count(), 0);
    // The feed gave nothing: the news say they are unavailable, the modes' counts unknown.
    await page.getByText('Actualités indisponibles pour le moment.').waitFor();
    assert.equal(await page.locator('.mode-state', { hasText: 'Joueurs inconnus' }).count(), 2);
    await page.context().close();
  });
});

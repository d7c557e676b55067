// The mods screen and the Modrinth browser in headless Chromium over the fake bridge.
import assert from 'node:assert/strict';
import { after, before, describe, it } from 'node:test';
import { calls, catalogueMod, catalogueWith, launch, openPage, profileOf, screenshot, stopClock, storedWith, waitForCall } from './harness.mjs';
import { dataUrl, encodePng } from './png.mjs';

let chromium;
before(async () => {
  chromium = await launch();
});
after(async () => {
  await chromium?.close();
});

const square = (r, g, b) => dataUrl(encodePng(32, 32, (x, y) => ((x >> 3) + (y >> 3)) % 2 ? [r, g, b, 255] : [r / 2, g / 2, b / 2, 255]));
const wide = (r, g, b) => dataUrl(encodePng(160, 90, (x, y) => [r, (g + x) % 256, (b + y) % 256, 255]));

const mod = catalogueMod;
// The page's pause after the last key before it searches.
const SEARCH_DELAY_MS = 300;

const catalogue = catalogueWith({
  mods: [
    mod('sodium', 'Sodium', 'performance', { default: true, icon: square(80, 180, 120), version: '0.6.5' }),
    mod('lithium', 'Lithium', 'performance', { default: true, icon: square(200, 200, 90) }),
    mod('iris', 'Iris Shaders', 'visual', { icon: square(140, 90, 220) }),
    mod('distant', 'Distant Horizons', 'visual', { available: false, default: true }),
    mod('zoomify', 'Zoomify', 'comfort', { description: null, version: null }),
    mod('secret', 'Secret', 'comfort', { hidden: true }),
    mod('library', 'Bibliothèque', null),
    mod('other', 'Autre', 'utilitaires'),
  ],
});

const personalMod = (id, name, status, more = {}) => ({
  id,
  name,
  version: '2.1.0',
  filename: id,
  source: null,
  projectId: null,
  enabled: true,
  status,
  ...more,
});
const personal = [
  personalMod('journeymap.jar', 'JourneyMap', { kind: 'ok' }, { projectId: 'jm01' }),
  personalMod('old-minimap.jar', 'Old Minimap', { kind: 'update', builtFor: '1.20.1', version: '3.0.0' }, { projectId: 'om02' }),
  personalMod('forge-thing.jar', 'forge-thing', { kind: 'loader', loader: 'Forge' }, { version: null }),
  personalMod('appleskin.jar', 'AppleSkin', { kind: 'ok' }, { enabled: false }),
];

const hit = (n, more = {}) => ({
  projectId: `p${n}`,
  slug: `mod-${n}`,
  title: `Mod numéro ${n}`,
  description: `Ce mod fait la chose ${n}, et la fait bien, avec une description assez longue pour tenir sur deux lignes au moins dans la liste.`,
  author: `auteur${n}`,
  iconUrl: square(40 + n * 10, 120, 160),
  downloads: 1234 * n * n,
  ...more,
});
const page1 = { hits: Array.from({ length: 20 }, (_, i) => hit(i + 1)), totalHits: 23 };
const page2 = { hits: [hit(21), hit(22), hit(23)], totalHits: 23 };

const DESCRIPTION = [
  '<h2>Ce que fait JourneyMap</h2>',
  '<p>Une carte <strong>en direct</strong> et une <a href="https://journeymap.example/wiki" rel="noopener noreferrer">page d\'aide</a>,',
  ' <a href="/relative/page">un lien relatif</a>, <a href="mailto:auteur@example.org">un courriel</a>.</p>',
  '<img src=x onerror="window.pwned = (window.pwned || 0) + 1">',
  '<script>window.pwned = (window.pwned || 0) + 1</script>',
  '<p onclick="window.pwned = 1"><a href="javascript:window.pwned=1">piège</a> <code>/jm</code></p>',
  '<blockquote>Une citation</blockquote><ul><li>un</li><li>deux</li></ul>',
].join('');

const project = {
  id: 'jm01',
  slug: 'journeymap',
  title: 'JourneyMap (titre Modrinth)',
  description: 'Cartographie en temps réel, dans le jeu ou dans un navigateur.',
  descriptionHtml: DESCRIPTION,
  iconUrl: square(60, 160, 200),
  author: 'techbrew',
  downloads: 12345678,
  license: { id: 'LicenseRef-All-Rights-Reserved', name: '' },
  updated: '2024-03-05T10:00:00Z',
  sourceUrl: 'https://source.example/journeymap',
  issuesUrl: null,
  wikiUrl: 'https://journeymap.example/wiki',
  discordUrl: null,
  gallery: [
    { url: wide(200, 40, 40), rawUrl: wide(220, 60, 60), title: 'Carte du monde' },
    { url: wide(40, 200, 40), rawUrl: null, title: null },
    { url: wide(40, 40, 200), rawUrl: null, title: 'Vue de nuit' },
  ],
};

const app = (more = {}) => ({
  restore_session: { value: profileOf('Steve') },
  get_stored: { value: storedWith(['Steve'], 'Steve', true, { settings: { autoUpdate: false } }) },
  get_catalogue: { value: catalogue },
  list_skins: { value: { library: [], defaults: [] } },
  list_personal_mods: { value: personal },
  ...more,
});

async function openMods(scenario) {
  const page = await openPage(chromium.browser, scenario);
  await page.getByRole('button', { name: 'Mods', exact: true }).click();
  await page.getByRole('heading', { name: 'Mods', exact: true }).waitFor();
  return page;
}

async function openPersonal(scenario) {
  const page = await openMods(scenario);
  await page.getByRole('tab', { name: /Mes mods/ }).click();
  await page.getByText("Ces mods viennent de toi").waitFor();
  return page;
}

const settle = (page, command, outcome) => page.evaluate(([c, o]) => window.fakeBridge.settle(c, o), [command, outcome]);
const searchCalls = (page) => calls(page, 'search_modrinth');

describe('mods screen', () => {
  it('lists the catalogue by section with its switches; a switch stores the whole enabled list', async () => {
    const page = await openMods(app());
    const tabs = page.getByRole('tablist', { name: 'Mods' });
    assert.deepEqual(await tabs.getByRole('tab').allTextContents(), ['Catalogue Brisel2', 'Mes mods1']);
    assert.equal(await tabs.getByRole('tab', { name: /Catalogue/ }).getAttribute('aria-selected'), 'true');
    assert.deepEqual(await page.locator('.mods-section-title').allTextContents(), ['Performance', 'Visuel', 'Confort']);
    for (const hidden of ['Secret', 'Bibliothèque', 'Autre']) assert.equal(await page.getByText(hidden).count(), 0, hidden);

    const distant = page.getByRole('switch', { name: 'Distant Horizons' });
    assert.equal(await distant.isDisabled(), true);
    assert.equal(await distant.getAttribute('aria-checked'), 'false');
    const card = page.locator('.mod-card', { has: distant });
    // Dimmed: its switch and icon faded, its texts in the muted colour at full opacity (their contrast kept).
    assert.equal(await distant.evaluate((c) => getComputedStyle(c).opacity), '0.55');
    assert.equal(await card.locator('.mod-card-texts').evaluate((t) => getComputedStyle(t).opacity), '1');
    assert.equal(await card.getByText('Distant Horizons').evaluate((t) => getComputedStyle(t).color), 'rgb(152, 146, 133)');
    assert.equal(await card.getByText('Pas encore disponible pour Minecraft 1.21.4.').count(), 1);
    assert.equal(await card.locator('.mod-version').count(), 0);
    assert.equal(await page.getByRole('switch', { name: 'Sodium' }).getAttribute('aria-checked'), 'true');
    assert.equal(await page.locator('.mod-card', { has: page.getByRole('switch', { name: 'Sodium' }) }).locator('.mod-version').textContent(), '0.6.5');
    await page.locator('.mod-card img').first().waitFor();
    await screenshot(page, 'mods-catalogue');

    // Two changes in one burst, whatever the machine's load: one save, with the last state.
    const iris = await page.getByRole('switch', { name: 'Iris Shaders' }).elementHandle();
    const sodium = await page.getByRole('switch', { name: 'Sodium' }).elementHandle();
    await page.evaluate(([first, second]) => {
      first.click();
      second.click();
    }, [iris, sodium]);
    assert.equal(await tabs.getByRole('tab', { name: /Catalogue/ }).textContent(), 'Catalogue Brisel2');
    await waitForCall(page, 'save_settings');
    const saved = await calls(page, 'save_settings');
    assert.equal(saved.length, 1);
    assert.deepEqual(saved[0].settings.enabledMods, ['lithium', 'iris']);
    await page.context().close();
  });

  it('the personal tab shows statuses, counts, and switches, updates and removes through the commands', async () => {
    const page = await openPersonal(app({ remove_personal_mod: { error: 'Erreur disque : fichier verrouillé' } }));
    assert.equal(await page.locator('.mods-count-line').textContent(), '4 mods · 2 ne peuvent pas être chargés en 1.21.4');
    const update = page.locator('.mod-card', { has: page.getByRole('switch', { name: 'Old Minimap' }) });
    assert.equal(await update.getByText('Prévu pour Minecraft 1.20.1. Une version pour 1.21.4 existe\u00a0: 3.0.0.').count(), 1);
    assert.equal(await page.getByRole('switch', { name: 'Old Minimap' }).isDisabled(), true);
    assert.equal(await page.getByRole('switch', { name: 'Old Minimap' }).getAttribute('aria-checked'), 'false');
    assert.equal(await update.evaluate((c) => getComputedStyle(c).backgroundColor), 'rgb(23, 21, 15)');
    assert.equal(await page.getByText('Mod Forge\u00a0: le Brisel Daredove utilise Fabric, il ne se chargera pas.').count(), 1);
    assert.equal(await page.getByRole('button', { name: 'Ouvrir la page de forge-thing' }).count(), 0);
    assert.equal(await page.getByRole('button', { name: 'Mettre à jour' }).count(), 1);
    await screenshot(page, 'mods-personal');

    // A card without a page: its name works the switch; the change shows before the answer.
    await page.getByText('AppleSkin', { exact: true }).click();
    assert.equal(await page.getByRole('switch', { name: 'AppleSkin' }).getAttribute('aria-checked'), 'true');
    assert.equal(await page.getByRole('tab', { name: /Mes mods/ }).textContent(), 'Mes mods2');
    await waitForCall(page, 'set_personal_mod_enabled');
    assert.deepEqual((await calls(page, 'set_personal_mod_enabled'))[0], { id: 'appleskin.jar', enabled: true });

    const listed = (await calls(page, 'list_personal_mods')).length;
    await page.getByRole('button', { name: 'Mettre à jour' }).click();
    await waitForCall(page, 'list_personal_mods', listed + 1);
    assert.deepEqual(await calls(page, 'update_personal_mod'), [{ id: 'old-minimap.jar' }]);

    await page.getByRole('button', { name: 'Retirer JourneyMap' }).click();
    await page.getByRole('alert').filter({ hasText: 'Erreur disque : fichier verrouillé' }).waitFor();
    assert.deepEqual(await calls(page, 'remove_personal_mod'), [{ id: 'journeymap.jar' }]);
    assert.equal((await calls(page, 'list_personal_mods')).length, listed + 1);
    await page.context().close();
  });

  it('with no personal mod shows the singular count and the dashed box, which takes dropped .jar files', async () => {
    const page = await openPersonal(
      app({
        list_personal_mods: { value: [] },
        add_personal_mod: { outcomes: [{ value: null }, { error: '« b é.jar » n\'est pas un mod Minecraft (.jar).' }] },
      }),
    );
    assert.equal(await page.locator('.mods-count-line').textContent(), '0 mod');
    await page.getByText('Aucun mod personnel').waitFor();
    const view = page.locator('.mods-personal');
    const drag = (type, names) =>
      view.evaluate(
        (element, [kind, files]) => {
          const transfer = new DataTransfer();
          for (const name of files) transfer.items.add(new File([new Uint8Array([80, 75, 3, 4])], name));
          const event = new DragEvent(kind, { bubbles: true, cancelable: true, dataTransfer: transfer });
          element.dispatchEvent(event);
          return event.defaultPrevented;
        },
        [type, names],
      );
    const drop = async (names) => {
      assert.equal(await drag('dragover', names), true);
      await page.locator('.mods-personal.dragging .mods-empty, .mods-personal.dragging .mods-personal-list').waitFor();
      assert.equal(await drag('drop', names), true);
      await page.locator('.mods-personal.dragging').waitFor({ state: 'detached' });
    };
    // Entering a child and leaving the view for it keeps the mark; leaving the child too clears it.
    const empty = page.locator('.mods-empty');
    await view.evaluate((element) => element.dispatchEvent(new DragEvent('dragenter', { bubbles: true, cancelable: true })));
    await empty.evaluate((element) => element.dispatchEvent(new DragEvent('dragenter', { bubbles: true, cancelable: true })));
    await view.evaluate((element) => element.dispatchEvent(new DragEvent('dragleave', { bubbles: true })));
    await page.locator('.mods-personal.dragging').waitFor();
    await empty.evaluate((element) => element.dispatchEvent(new DragEvent('dragleave', { bubbles: true })));
    await page.locator('.mods-personal.dragging').waitFor({ state: 'detached' });

    await drop(['notes.txt', 'MAJ.JAR']);
    assert.equal((await calls(page, 'add_personal_mod')).length, 0);

    await drop(['a.jar', 'readme.md', 'b é.jar']);
    await waitForCall(page, 'add_personal_mod', 2);
    const headers = await page.evaluate(() => window.fakeBridge.callsOf('add_personal_mod').map((call) => call.headers['x-filename']));
    assert.deepEqual(headers, ['a.jar', 'b%20%C3%A9.jar']);
    await page.getByRole('alert').filter({ hasText: "« b é.jar » n'est pas un mod Minecraft (.jar)." }).waitFor();
    await waitForCall(page, 'list_personal_mods', 2);
    await page.context().close();
  });
});

describe('Modrinth search dialog', () => {
  it('searches 300 ms after typing, keeps only the latest answer, pages with "Voir plus" and installs per hit', async () => {
    const page = await openPersonal(
      app({
        search_modrinth: { hold: true },
        install_modrinth_mod: { outcomes: [{ error: "Ce mod n'existe pas encore pour la version du serveur." }, { value: ['mod-2.jar'] }] },
      }),
    );
    await page.getByRole('button', { name: 'Rechercher un mod' }).click();
    const dialog = page.getByRole('dialog');
    const field = dialog.getByRole('searchbox', { name: 'Rechercher un mod' });
    await field.waitFor();
    assert.equal(await field.evaluate((f) => f === document.activeElement), true);
    assert.equal(await dialog.getByText('Mods Fabric pour Minecraft 1.21.4, non vérifiés').count(), 1);
    await waitForCall(page, 'search_modrinth');
    assert.deepEqual(await searchCalls(page), [{ query: '', offset: 0 }]);
    await dialog.getByText('Recherche…').waitFor();
    assert.equal(await dialog.locator('.search-body').getAttribute('aria-busy'), 'true');
    await settle(page, 'search_modrinth', { value: { hits: [], totalHits: 0 } });
    await dialog.getByText('Aucun mod trouvé pour Minecraft 1.21.4.').waitFor();

    await stopClock(page);
    await field.pressSequentially('carte');
    await page.clock.runFor(SEARCH_DELAY_MS - 1);
    assert.equal((await searchCalls(page)).length, 1);
    await page.clock.runFor(1);
    await waitForCall(page, 'search_modrinth', 2);
    assert.deepEqual((await searchCalls(page))[1], { query: 'carte', offset: 0 });
    await field.pressSequentially('s');
    await page.clock.runFor(SEARCH_DELAY_MS);
    await waitForCall(page, 'search_modrinth', 3);
    await page.clock.resume();
    // The answer to "carte" arrives after "cartes" was sent: dropped, and the search goes on.
    await settle(page, 'search_modrinth', { value: { hits: [hit(99)], totalHits: 1 } });
    await page.waitForTimeout(50);
    assert.equal(await dialog.getByText('Mod numéro 99').count(), 0);
    await dialog.getByText('Recherche…').waitFor();
    await settle(page, 'search_modrinth', { value: page1 });
    await dialog.getByText('Mod numéro 20', { exact: true }).waitFor();
    assert.equal(await dialog.locator('.search-hit').count(), 20);
    assert.equal(await dialog.getByText('1,2\u00a0k téléchargements').count(), 1);
    await dialog.locator('.search-hit img').first().waitFor();
    await screenshot(page, 'mods-search');

    await dialog.getByRole('button', { name: 'Voir plus' }).click();
    await waitForCall(page, 'search_modrinth', 4);
    assert.deepEqual((await searchCalls(page))[3], { query: 'cartes', offset: 20 });
    await settle(page, 'search_modrinth', { value: page2 });
    await dialog.getByText('Mod numéro 23', { exact: true }).waitFor();
    assert.equal(await dialog.locator('.search-hit').count(), 23);
    assert.equal(await dialog.getByRole('button', { name: 'Voir plus' }).count(), 0);

    // The first install fails: its line shows under its hit only; the second installs.
    await dialog.getByRole('button', { name: 'Installer Mod numéro 1', exact: true }).click();
    await dialog.locator('.search-hit-error').waitFor();
    assert.equal(await dialog.locator('.search-hit-error').count(), 1);
    assert.equal(
      await dialog.locator('.search-hit').first().locator('.search-hit-error').textContent(),
      "Ce mod n'existe pas encore pour la version du serveur.",
    );
    await page.evaluate(() =>
      window.fakeBridge.answer('list_personal_mods', () => [
        { id: 'mod-2.jar', name: 'Mod 2', version: '1', filename: 'mod-2.jar', source: null, projectId: 'p2', enabled: true, status: { kind: 'ok' } },
      ]),
    );
    await dialog.getByRole('button', { name: 'Installer Mod numéro 2', exact: true }).click();
    await dialog.locator('.search-hit').nth(1).getByText('Installé').waitFor();
    assert.deepEqual(await calls(page, 'install_modrinth_mod'), [{ project: 'p1' }, { project: 'p2' }]);

    // Closing and reopening keeps the query and the hits, and searches again.
    await field.press('Escape');
    await dialog.waitFor({ state: 'detached' });
    await page.getByRole('button', { name: 'Rechercher un mod' }).click();
    assert.equal(await field.inputValue(), 'cartes');
    assert.equal(await dialog.locator('.search-hit').count(), 23);
    await waitForCall(page, 'search_modrinth', 5);
    await page.context().close();
  });

  it('shows both installs busy at once and a failed search as its text', async () => {
    const page = await openPersonal(app({ search_modrinth: { value: page2 }, install_modrinth_mod: { hold: true } }));
    await page.getByRole('button', { name: 'Rechercher un mod' }).click();
    const dialog = page.getByRole('dialog');
    await dialog.getByText('Mod numéro 21', { exact: true }).waitFor();
    await dialog.getByRole('button', { name: 'Installer Mod numéro 21' }).click();
    await dialog.getByRole('button', { name: 'Installer Mod numéro 22' }).click();
    assert.equal(await dialog.getByText('Installation…').count(), 2);
    assert.equal(await dialog.getByRole('button', { name: 'Installer Mod numéro 21' }).isDisabled(), true);
    await settle(page, 'install_modrinth_mod', { error: 'Erreur réseau : délai dépassé' });
    await dialog.getByText('Erreur réseau : délai dépassé').waitFor();
    assert.equal(await dialog.getByText('Installation…').count(), 1);

    await page.evaluate(() =>
      window.fakeBridge.answer('search_modrinth', () => {
        throw 'Erreur réseau : Modrinth injoignable';
      }),
    );
    await dialog.getByRole('searchbox').fill('x');
    const failure = dialog.getByText('Erreur réseau : Modrinth injoignable');
    await failure.waitFor();
    assert.equal(await failure.evaluate((p) => getComputedStyle(p).color), 'rgb(243, 161, 158)');
    assert.equal(await dialog.locator('.search-hit').count(), 0);
    await page.context().close();
  });
});

describe('mod page', () => {
  const openedLinks = (page) => calls(page, 'plugin:opener|open_url').then((list) => list.map((call) => call.url));

  it('shows the project with its gallery, side panel and safe description; links go to the opener', async () => {
    const page = await openPersonal(app({ modrinth_project: { value: project } }));
    await page.getByRole('button', { name: 'Ouvrir la page de JourneyMap' }).click();
    await waitForCall(page, 'modrinth_project');
    assert.deepEqual(await calls(page, 'modrinth_project'), [{ project: 'jm01' }]);
    await page.getByRole('heading', { name: 'Description' }).waitFor();
    assert.equal(await page.locator('.project-name').textContent(), 'JourneyMap');
    assert.equal(await page.getByText('par techbrew').count(), 1);
    assert.equal(await page.getByText('12,3\u00a0M téléchargements').count(), 1);
    assert.equal(await page.locator('.project-summary').textContent(), project.description);
    const facts = await page.locator('.project-fact').allTextContents();
    assert.deepEqual(facts, ['Version installée2.1.0', 'LicenceAll Rights Reserved', 'Mis à jour5 mars 2024']);
    assert.deepEqual(await page.locator('.project-link').allTextContents(), ['Page Modrinth', 'Code source', 'Wiki']);

    // The gallery: the featured picture at its raw address, thumbnails that choose.
    const shown = page.locator('.gallery-frame img');
    assert.equal(await shown.getAttribute('src'), project.gallery[0].rawUrl);
    assert.equal(await shown.getAttribute('alt'), 'Carte du monde');
    assert.deepEqual(
      await page.locator('.gallery-thumb').evaluateAll((b) => b.map((t) => [t.ariaLabel, t.ariaPressed])),
      [['Carte du monde', 'true'], ['Image 2', 'false'], ['Vue de nuit', 'false']],
    );
    await page.getByRole('button', { name: 'Image 2' }).click();
    assert.equal(await shown.getAttribute('src'), project.gallery[1].url);
    assert.equal(await page.locator('.gallery-caption').count(), 0);
    await page.getByRole('button', { name: 'Carte du monde' }).click();
    await page.locator('.mods-screen').evaluate((area) => area.scrollTo(0, 0));
    await screenshot(page, 'mods-project');
    await page.getByRole('heading', { name: 'Description' }).scrollIntoViewIfNeeded();
    await screenshot(page, 'mods-project-description');

    // Neither the picture's handler nor the script ran, and nothing unsafe was inserted.
    await page.waitForTimeout(100);
    assert.equal(await page.evaluate(() => window.pwned), undefined);
    const body = page.locator('.project-description');
    assert.equal(await body.locator('script, [onerror], [onclick]').count(), 0);
    assert.equal(await body.locator('a[href^="javascript"]').count(), 0);
    assert.equal(await body.locator('img').getAttribute('loading'), 'lazy');
    assert.equal(await body.locator('a').first().getAttribute('rel'), 'noopener noreferrer');

    const before = page.url();
    await body.getByText("page d'aide").click();
    await body.getByText('un lien relatif').click();
    await body.getByText('un courriel').click();
    await body.getByText('piège').click();
    await body.getByText("page d'aide").click({ button: 'middle' });
    await page.getByRole('button', { name: 'Page Modrinth' }).click();
    await page.getByRole('button', { name: 'Code source' }).click();
    // A relative link leads to the Modrinth site, never to the page's own address.
    await waitForCall(page, 'plugin:opener|open_url', 4);
    assert.deepEqual(await openedLinks(page), [
      'https://journeymap.example/wiki',
      'https://modrinth.com/relative/page',
      'https://modrinth.com/mod/journeymap',
      'https://source.example/journeymap',
    ]);
    assert.equal(page.url(), before);
    assert.equal(page.context().pages().length, 1);
    assert.equal(await page.evaluate(() => window.pwned), undefined);
    assert.deepEqual(page.errors, []);

    await page.locator('.project-back').click();
    await page.getByText("Ces mods viennent de toi").waitFor();
    await page.context().close();
  });

  it('a catalogue mod that Modrinth does not have says it has no page there, with no retry', async () => {
    // The back end answers null for a project Modrinth answers 404 for.
    const page = await openMods(app({ modrinth_project: { value: null } }));
    await page.getByRole('button', { name: 'Ouvrir la page de Distant Horizons' }).click();
    await page.getByText("Ce mod n'a pas de page Modrinth.", { exact: true }).waitFor();
    assert.equal(await page.getByText('Impossible de charger').count(), 0);
    assert.equal(await page.getByText('Erreur réseau').count(), 0);
    assert.equal(await page.getByRole('button', { name: 'Réessayer' }).count(), 0);
    assert.equal(await page.locator('.project-summary').textContent(), 'Distant Horizons : une description courte.');
    assert.deepEqual(page.errors, []);
    await page.context().close();
  });

  it('a catalogue page passes its own description and notice; a failed load retries', async () => {
    const page = await openMods(
      app({ modrinth_project: { outcomes: [{ error: 'Erreur réseau : délai dépassé' }, { value: { ...project, gallery: [], descriptionHtml: '' } }] } }),
    );
    await page.getByRole('button', { name: 'Ouvrir la page de Distant Horizons' }).click();
    await page.getByText("Impossible de charger la page Modrinth de ce mod\u00a0: Erreur réseau : délai dépassé").waitFor();
    assert.equal(await page.locator('.mod-notice').textContent(), 'Pas encore disponible pour Minecraft 1.21.4.');
    assert.equal(await page.getByRole('switch', { name: 'Désactivé' }).isDisabled(), true);
    assert.equal(await page.locator('.project-summary').textContent(), 'Distant Horizons : une description courte.');
    await page.getByRole('button', { name: 'Réessayer' }).click();
    await page.getByText('Mis à jour').waitFor();
    assert.deepEqual(await calls(page, 'modrinth_project'), [{ project: 'distant' }, { project: 'distant' }]);
    assert.equal(await page.locator('.project-images').evaluate((s) => s.children.length), 0);
    assert.equal(await page.getByRole('heading', { name: 'Description' }).count(), 0);
    assert.equal(await page.locator('.project-version').count(), 0);
    await page.locator('.project-back').click();

    // A catalogue mod without a description shows no summary, even when its project has one.
    await page.getByRole('button', { name: 'Ouvrir la page de Zoomify' }).click();
    await page.getByText('Mis à jour').waitFor();
    assert.equal(await page.locator('.project-summary').count(), 0);
    const pageSwitch = page.getByRole('switch', { name: 'Désactivé' });
    await pageSwitch.click();
    await page.getByRole('switch', { name: 'Activé' }).waitFor();
    await page.context().close();
  });

  it('a personal page follows its mod through an update that renames the jar; removing returns at once', async () => {
    const updated = personal.map((entry) =>
      entry.id === 'old-minimap.jar' ? { ...entry, id: 'minimap-3.jar', filename: 'minimap-3.jar', version: '3.0.0', status: { kind: 'ok' } } : entry,
    );
    const page = await openPersonal(
      app({ modrinth_project: { value: project }, remove_personal_mod: { hold: true }, list_personal_mods: { values: [personal, updated] } }),
    );
    await page.getByRole('button', { name: 'Ouvrir la page de Old Minimap' }).click();
    await page.getByText('Prévu pour Minecraft 1.20.1. Une version pour 1.21.4 existe\u00a0: 3.0.0.').waitFor();
    assert.equal(await page.locator('.mod-notice').count(), 1);
    await page.locator('.project-actions').getByRole('button', { name: 'Mettre à jour' }).click();
    await page.locator('.mod-notice').waitFor({ state: 'detached' });
    assert.deepEqual(await calls(page, 'update_personal_mod'), [{ id: 'old-minimap.jar' }]);
    assert.equal(await page.locator('.project-version').textContent(), '3.0.0');
    assert.equal(await page.getByRole('switch', { name: 'Activé' }).isDisabled(), false);
    await page.locator('.project-actions').getByRole('button', { name: 'Retirer' }).click();
    await page.getByText("Ces mods viennent de toi").waitFor();
    assert.deepEqual(await calls(page, 'remove_personal_mod'), [{ id: 'minimap-3.jar' }]);
    await page.context().close();
  });
});

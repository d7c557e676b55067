// What the player sees first, at every window size and zoom the settings allow: the version
// picker and the hero headline whole, controls that keep their size, and text drawn at once.
import assert from 'node:assert/strict';
import { after, before, describe, it } from 'node:test';
import { animationsDone, catalogueWith, launch, openPage, profileOf, screenshot, storedWith } from './harness.mjs';

let chromium;
before(async () => {
  chromium = await launch();
});
after(async () => {
  await chromium?.close();
});

// The smallest window at every zoom of the appearance settings, and the usual one at 100 and 125 %.
const SIZES = [
  ...[0.9, 1, 1.1, 1.25].map((zoom) => ({ viewport: { width: 1000, height: 640 }, zoom })),
  ...[1, 1.25].map((zoom) => ({ viewport: { width: 1100, height: 680 }, zoom })),
];
const shotName = ({ viewport, zoom }) => `${viewport.width}x${viewport.height}-${Math.round(zoom * 100)}`;
const named = ({ viewport, zoom }) => `${viewport.width}×${viewport.height} à ${Math.round(zoom * 100)} %`;

const NEWS = {
  title: 'La saison 4 de la Survie commence avec une carte immense et des donjons inédits pour tous',
  excerpt: 'Nouvelle carte, nouveaux donjons et un classement remis à zéro pour tout le monde, et bien plus encore.',
  image: null,
  url: 'https://brisel.example/blog/saison-4',
  publishedAt: '2026-03-03T18:00:00+01:00',
};

const home = (more = {}) => ({
  restore_session: { value: profileOf('Steve') },
  get_stored: { value: storedWith(['Steve'], 'Steve', true, { settings: { autoUpdate: false } }) },
  get_catalogue: { value: catalogueWith() },
  site_feed: { value: { news: [NEWS], modes: null, votes: [] } },
  server_status: { hold: true },
  ...more,
});

/** Whether the middle of each of the element's edges (just inside) shows the element itself, as drawn. */
function drawnWhole(page, selector) {
  return page.locator(selector).evaluate((element) => {
    const box = element.getBoundingClientRect();
    const [x, y] = [(box.left + box.right) / 2, (box.top + box.bottom) / 2];
    const points = [
      [x, box.top + 2],
      [x, box.bottom - 2],
      [box.left + 2, y],
      [box.right - 2, y],
    ];
    return points.every(([x, y]) => element.contains(document.elementFromPoint(x, y)));
  });
}

function boxOf(page, selector) {
  return page.locator(selector).evaluate((element) => {
    const { top, bottom, left, right } = element.getBoundingClientRect();
    return { top, bottom, left, right };
  });
}

const inside = (inner, outer) =>
  inner.top >= outer.top - 0.5 && inner.bottom <= outer.bottom + 0.5 && inner.left >= outer.left - 0.5 && inner.right <= outer.right + 0.5;

describe('hero headline', () => {
  for (const size of SIZES) {
    it(`shows "À la une" and the whole title inside the band at ${named(size)}`, async () => {
      const page = await openPage(chromium.browser, home(), size);
      await page.locator('.featured-title').waitFor();
      await page.evaluate(() => document.fonts.ready);
      const band = await boxOf(page, '.home-hero');
      for (const part of ['.featured-label', '.featured-title', '.featured-excerpt']) {
        assert.ok(inside(await boxOf(page, part), band), `${part} leaves the hero band`);
        assert.ok(await drawnWhole(page, part), `${part} is cut or covered`);
      }
      // A title too long for its lines ends with an ellipsis; none is cut through a line.
      const lines = await page.locator('.featured-title').evaluate((title) => {
        const style = getComputedStyle(title);
        return title.clientHeight / parseFloat(style.lineHeight);
      });
      assert.ok(Math.abs(lines - Math.round(lines)) < 0.05, `${lines} lines shown`);
      await screenshot(page, `home-headline-${shotName(size)}`);
      assert.deepEqual(page.errors, []);
      await page.context().close();
    });
  }
});

describe('popovers', () => {
  for (const size of [SIZES[3], SIZES[4]]) {
    it(`opens whole, above the page and inside the window, at ${named(size)}`, async () => {
      const page = await openPage(chromium.browser, home(), size);
      await page.locator('.featured-title').waitFor();
      await page.locator('.version-trigger').click();
      const panel = page.locator('.version-popover');
      await panel.waitFor();
      await page.waitForFunction(() => document.querySelector('.version-popover')?.getAnimations().length === 0);
      const window = await page.evaluate(() => ({ top: 0, left: 0, bottom: innerHeight, right: innerWidth }));
      assert.ok(inside(await boxOf(page, '.version-popover'), window), 'the popover crosses the window edge');
      for (const part of ['.version-header', '.version-entry', '.version-footer']) {
        assert.ok(await drawnWhole(page, part), `${part} is cut or covered`);
      }
      await screenshot(page, `home-version-picker-${shotName(size)}`);
      await page.keyboard.press('Escape');
      await panel.waitFor({ state: 'detached' });
      assert.deepEqual(page.errors, []);
      await page.context().close();
    });
  }

  // Fourteen accounts make the menu taller than the room below its trigger in the smallest page.
  it(`keeps a panel taller than the room below its trigger inside the window, at ${named(SIZES[3])}`, async () => {
    const names = Array.from({ length: 14 }, (_, i) => `Joueur${i + 1}`);
    const stored = storedWith(names, names[0], true, { settings: { autoUpdate: false } });
    const page = await openPage(chromium.browser, home({ restore_session: { value: profileOf(names[0]) }, get_stored: { value: stored } }), SIZES[3]);
    await page.getByTitle('Comptes').click();
    await page.locator('.account-menu').waitFor();
    await page.waitForFunction(() => document.querySelector('.account-menu')?.getAnimations().length === 0);
    const window = await page.evaluate(() => ({ top: 0, left: 0, bottom: innerHeight, right: innerWidth }));
    const menu = await boxOf(page, '.account-menu');
    assert.ok(menu.bottom - menu.top > window.bottom / 2, 'the menu is not tall enough to test');
    assert.ok(inside(menu, window), `the menu spans ${menu.top} to ${menu.bottom} of ${window.bottom}`);
    assert.ok(await drawnWhole(page, '.account-menu'), 'the menu is cut or covered');
    // What does not fit scrolls inside the menu, down to its last action.
    await page.locator('.account-actions').scrollIntoViewIfNeeded();
    assert.ok(await drawnWhole(page, '.account-actions'), 'the last actions cannot be reached');
    assert.deepEqual(page.errors, []);
    await page.context().close();
  });
});

describe('controls that keep their size', () => {
  const hit = (n) => ({
    projectId: `p${n}`,
    slug: `mod-${n}`,
    title: `Mod numéro ${n}`,
    description: `Ce mod fait la chose ${n}, et la fait bien, avec une description assez longue pour tenir sur deux lignes.`,
    author: `auteur${n}`,
    iconUrl: null,
    downloads: 1234 * n,
  });

  it('"Voir plus" below a full page of Modrinth results keeps its 36 px', async () => {
    const results = { hits: Array.from({ length: 20 }, (_, i) => hit(i + 1)), totalHits: 23 };
    const page = await openPage(chromium.browser, home({ list_personal_mods: { value: [] }, search_modrinth: { value: results } }));
    await page.getByRole('button', { name: 'Mods', exact: true }).click();
    await page.getByRole('tab', { name: /Mes mods/ }).click();
    await page.getByRole('button', { name: 'Rechercher un mod' }).click();
    const more = page.getByRole('dialog').getByRole('button', { name: 'Voir plus' });
    await more.waitFor();
    await animationsDone(page); // the dialog opens scaled from 0.95
    assert.equal(await more.evaluate((button) => button.getBoundingClientRect().height), 36);
    await page.context().close();
  });
});

describe('storage legend', () => {
  // The back end's parts, with the longest label, and figures in Ko, Mo and Go.
  const parts = [
    { id: 'assets', label: 'Ressources du jeu', bytes: 812345678 },
    { id: 'java', label: 'Java', bytes: 10342 },
    { id: 'minecraft', label: 'Minecraft et bibliothèques', bytes: 1_190_000_000 },
    { id: 'mods', label: 'Mods', bytes: 10342 },
    { id: 'worlds', label: 'Mondes solo', bytes: 3 * 1024 * 1024 },
    { id: 'screenshots', label: "Captures d'écran", bytes: 10342 },
  ];
  const STORAGE_SIZES = [
    ...[1, 1.1, 1.25].map((zoom) => ({ viewport: { width: 1100, height: 680 }, zoom })),
    ...[1, 1.1, 1.25].map((zoom) => ({ viewport: { width: 1000, height: 640 }, zoom })),
  ];

  for (const size of STORAGE_SIZES) {
    it(`shows every label whole and each figure on one line beside or under it at ${named(size)}`, async () => {
      const page = await openPage(
        chromium.browser,
        home({ storage_usage: { value: { parts, reclaimable: 0, gameDir: '/home/steve/.brisel-daredove' } } }),
        size,
      );
      await page.getByRole('button', { name: 'Paramètres' }).click();
      await page.getByRole('navigation', { name: 'Paramètres' }).getByRole('button', { name: 'Stockage' }).click();
      await page.getByText('/home/steve/.brisel-daredove').waitFor();
      await page.evaluate(() => document.fonts.ready);
      await screenshot(page, `settings-storage-legend-${shotName(size)}`);
      const entries = await page.locator('.storage-legend li').evaluateAll((items) =>
        items.map((item) => {
          const label = item.querySelector('.storage-label');
          const figure = item.querySelector('.storage-size');
          const box = (element) => element.getBoundingClientRect();
          const within = (inner, outer) =>
            inner.left >= outer.left - 0.5 && inner.right <= outer.right + 0.5 && inner.top >= outer.top - 0.5 && inner.bottom <= outer.bottom + 0.5;
          const textRects = (element) => {
            const range = document.createRange();
            range.selectNodeContents(element);
            return [...range.getClientRects()];
          };
          const [l, f] = [box(label), box(figure)];
          const apart = f.left >= l.right - 0.5 || f.top >= l.bottom - 0.5;
          return {
            label: label.textContent,
            width: Math.round(l.width),
            whole:
              label.scrollWidth <= label.clientWidth &&
              getComputedStyle(label).textOverflow !== 'ellipsis' &&
              textRects(label).every((rect) => within(rect, l)) &&
              within(l, box(item)) &&
              within(box(item), box(item.closest('.storage-legend'))) &&
              within(box(item.closest('.storage-legend')), box(item.closest('.setting-group-controls'))),
            figureLines: new Set(textRects(figure).map((rect) => Math.round(rect.top))).size,
            figureApart: apart && within(f, box(item)),
          };
        }),
      );
      assert.deepEqual(entries.map((entry) => entry.label), parts.map((part) => part.label));
      for (const entry of entries) {
        assert.deepEqual(
          { label: entry.label, whole: entry.whole, figureLines: entry.figureLines, figureApart: entry.figureApart },
          { label: entry.label, whole: true, figureLines: 1, figureApart: true },
          `${entry.label} is drawn ${entry.width} px wide`,
        );
      }
      // A label keeps to one line unless its line cannot hold it whole: only then does it wrap.
      const wrapped = await page.locator('.storage-label').evaluateAll((labels) =>
        labels
          .filter((label) => label.getBoundingClientRect().height > 21)
          .map((label) => {
            const context = document.createElement('canvas').getContext('2d');
            context.font = getComputedStyle(label).font;
            const room = label.parentElement.getBoundingClientRect().width;
            return { label: label.textContent, fits: context.measureText(label.textContent).width <= room };
          })
          .filter((entry) => entry.fits),
      );
      assert.deepEqual(wrapped, [], 'labels that wrap though their line holds them');
      assert.deepEqual(page.errors, []);
      await page.context().close();
    });
  }
});

describe('fonts', () => {
  it('every embedded font shows its fallback at once and swaps when loaded', async () => {
    const page = await openPage(chromium.browser, home());
    await page.locator('.play-button').waitFor();
    const faces = await page.evaluate(() => [...document.fonts].map((face) => [face.family.replaceAll('"', ''), face.display]));
    const families = new Set(faces.map(([family]) => family));
    for (const family of ['Montserrat Variable', 'Lilita One', 'Monocraft']) assert.ok(families.has(family), family);
    assert.deepEqual(
      faces.filter(([, display]) => display !== 'swap'),
      [],
      'faces that hide their text until loaded',
    );
    await page.context().close();
  });
});

// The dialogs and settings at the smallest and the usual window, at every zoom up to 125 %.
const FIT_SIZES = [1000, 1100].flatMap((width) =>
  [1, 1.1, 1.25].map((zoom) => ({ viewport: { width, height: width === 1000 ? 640 : 680 }, zoom })),
);

/** Whether the element lies whole inside the window and is drawn there, not covered. */
async function inWindow(page, locator) {
  return locator.evaluate((element) => {
    const box = element.getBoundingClientRect();
    if (box.top < -0.5 || box.left < -0.5 || box.bottom > innerHeight + 0.5 || box.right > innerWidth + 0.5) return false;
    const [x, y] = [(box.left + box.right) / 2, (box.top + box.bottom) / 2];
    return element.contains(document.elementFromPoint(x, y));
  });
}

describe('dialogs and settings fit the window', () => {
  const skinPlayer = { uuid: 'uuid-Steve', name: 'Steve', skin: null, capes: [{ id: 'cape-1', name: 'Migrateur', url: null, active: true }] };
  for (const size of FIT_SIZES) {
    it(`the skin editor's body scrolls and its footer stays in view at ${named(size)}`, async () => {
      const page = await openPage(
        chromium.browser,
        home({ restore_session: { value: skinPlayer }, list_skins: { value: { library: [], defaults: [] } } }),
        size,
      );
      await page.getByRole('button', { name: 'Skins', exact: true }).click();
      await page.getByRole('button', { name: 'Modifier le skin' }).click();
      const editor = page.getByRole('dialog');
      await editor.getByRole('heading', { name: 'Modifier le skin' }).waitFor();
      await animationsDone(page);
      await screenshot(page, `fit-skin-editor-${shotName(size)}`);
      for (const name of ['Annuler', 'Enregistrer le skin']) {
        assert.ok(await inWindow(page, editor.getByRole('button', { name })), `"${name}" is outside the window`);
      }
      const box = await editor.evaluate((d) => d.getBoundingClientRect().toJSON());
      assert.ok(box.top >= 0 && box.bottom <= (await page.evaluate(() => innerHeight)) + 0.5, 'the dialog leaves the window');
      await page.context().close();
    });

    it(`every settings section fits its width, its rows whole or wrapped, at ${named(size)}`, async () => {
      const page = await openPage(chromium.browser, home({ system_info: { value: { totalMemoryGb: 16, autoMemoryGb: 6, java: '21.0.5', daredove: '0.3.0', store: false } } }), size);
      await page.getByRole('button', { name: 'Paramètres' }).first().click();
      const nav = page.getByRole('navigation', { name: 'Paramètres' });
      await nav.waitFor();
      for (const section of await nav.getByRole('button').allTextContents()) {
        await nav.getByRole('button', { name: section.trim() }).click();
        await page.locator('.settings-section-title', { hasText: section.trim() }).waitFor();
        await page.evaluate(() => document.fonts.ready);
        await screenshot(page, `fit-settings-${section.trim()}-${shotName(size)}`);
        const faults = await page.locator('.settings-content').evaluate((content) => {
          const found = [];
          if (content.scrollWidth > content.clientWidth + 1) found.push(`the section scrolls sideways by ${content.scrollWidth - content.clientWidth} px`);
          const edge = content.getBoundingClientRect().right - parseFloat(getComputedStyle(content).paddingRight) + 1;
          for (const control of content.querySelectorAll('button, input, [role="slider"], label, .setting-group-controls > *')) {
            const box = control.getBoundingClientRect();
            if (box.width === 0) continue;
            const name = (control.textContent || control.getAttribute('aria-label') || control.tagName).trim().slice(0, 40);
            if (box.right > edge) found.push(`"${name}" ends at ${Math.round(box.right)} past ${Math.round(edge)}`);
            // A text cut by its box (a switch's thumb runs past its track on purpose).
            const texted = control.textContent.trim() !== '';
            if (texted && control.scrollWidth > control.clientWidth + 1 && getComputedStyle(control).overflowX !== 'auto') found.push(`"${name}" is cut`);
          }
          // A figure or a short choice stays on one line.
          for (const short of content.querySelectorAll('.memory-amount, .segmented-option')) {
            const lines = short.getBoundingClientRect().height / parseFloat(getComputedStyle(short).lineHeight || '20');
            if (short.getClientRects().length > 1 || lines > 1.9) found.push(`"${short.textContent.trim()}" takes two lines`);
          }
          return found;
        });
        assert.deepEqual(faults, [], `in ${section.trim()}`);
      }
      await page.context().close();
    });
  }
});

describe('the play button', () => {
  for (const size of FIT_SIZES) {
    it(`shows "Préparation" whole inside the button at ${named(size)}`, async () => {
      const page = await openPage(chromium.browser, home({ play: { hold: true } }), size);
      await page.locator('.play-button').click();
      await page.getByText('Préparation').waitFor();
      await page.evaluate(() => document.fonts.ready);
      const [label, button] = await page.locator('.play-button').evaluate((b) => [b.querySelector('.play-label').getBoundingClientRect().toJSON(), b.getBoundingClientRect().toJSON()]);
      // Inside, with room on each side.
      assert.ok(label.left >= button.left + 8 && label.right <= button.right - 8, `the label runs ${Math.round(label.left - button.left)} px from the left edge, ${Math.round(button.right - label.right)} px from the right`);
      await page.context().close();
    });
  }
});

describe('the update toast', () => {
  const offer = (more = {}) =>
    home({
      check_update: { value: { version: '0.4.0' } },
      install_update: { error: 'Réseau : connexion refusée par updates.brisel.example' },
      game_console: { value: { session: 1, running: false, entries: Array.from({ length: 80 }, (_, i) => ({ id: i + 1, time: null, level: 'info', thread: null, logger: null, message: `Ligne ${i + 1}`, throwable: null })) } },
      ...more,
    });
  const overlaps = (a, b) => a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;

  for (const size of [FIT_SIZES[2], FIT_SIZES[3]]) {
    it(`covers neither the console's last line nor a control, and "Plus tard" puts it aside, at ${named(size)}`, async () => {
      const page = await openPage(chromium.browser, offer(), size);
      const toast = page.locator('.update-toast');
      await toast.getByRole('button', { name: 'Installer et redémarrer' }).click();
      await toast.getByText('connexion refusée').waitFor();
      await page.getByRole('button', { name: 'Console', exact: true }).click();
      await page.getByText('Ligne 80', { exact: true }).waitFor();
      await page.waitForFunction(() => {
        const el = document.querySelector('[role="log"]');
        return el.scrollHeight - el.scrollTop - el.clientHeight < 24;
      });
      const box = await toast.evaluate((t) => t.getBoundingClientRect().toJSON());
      const last = await page.getByText('Ligne 80', { exact: true }).evaluate((l) => l.getBoundingClientRect().toJSON());
      assert.ok(!overlaps(box, last), 'the toast covers the last line');
      await screenshot(page, `toast-console-${shotName(size)}`);
      for (const tab of ['Accueil', 'Mods', 'Console']) {
        await page.getByRole('button', { name: tab, exact: true }).click();
        await page.evaluate(() => new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve))));
        const covered = await page.evaluate((toastBox) => {
          const hit = (a, b) => a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
          // Only what shows: a control scrolled out of the tab is not covered.
          const shown = document.querySelector('main').getBoundingClientRect();
          return [...document.querySelectorAll('main button, main input, main [role="switch"], main a')]
            .filter((c) => hit(c.getBoundingClientRect(), shown) && hit(c.getBoundingClientRect(), toastBox))
            .map((c) => c.textContent.trim() || c.getAttribute('aria-label'));
        }, box);
        assert.deepEqual(covered, [], `on ${tab}`);
      }
      await toast.getByRole('button', { name: 'Plus tard' }).click();
      await toast.waitFor({ state: 'detached' });
      // The room is given back at the next frame, once the stack's size has been seen.
      await page.waitForFunction(() => getComputedStyle(document.querySelector('.tab-content')).marginBottom === '0px');
      await page.context().close();
    });
  }
});

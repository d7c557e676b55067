// The app's screens in headless Chromium over the fake bridge: play, console, crash, settings.
import assert from 'node:assert/strict';
import { after, before, describe, it } from 'node:test';
import { SETTINGS_SAVE_DELAY_MS, calls, contrast, launch, openPage, pixelAt, pixelsOf, profileOf, screenshot, stopClock, storedWith, waitForCall } from './harness.mjs';

let chromium;
before(async () => {
  chromium = await launch();
});
after(async () => {
  await chromium?.close();
});

const catalogue = {
  schema: 1,
  serial: 1,
  minDaredoveVersion: '0.1.0',
  minecraft: { version: '1.21.4' },
  fabric: { loader: '0.16.10' },
  server: { host: 'play.brisel.example' },
  modes: [
    { id: 'lobby', name: 'Lobby', image: null },
    { id: 'skyblock', name: 'Skyblock', image: null, host: 'sky.brisel.example' },
    { id: 'survie', name: 'Survie', image: null },
  ],
  mods: [],
};
const entries = (count, from = 1) =>
  Array.from({ length: count }, (_, i) => ({
    id: from + i,
    time: null,
    level: i % 5 === 4 ? 'warn' : 'info',
    thread: null,
    logger: null,
    message: `Ligne ${from + i}`,
    throwable: null,
  }));

const app = (more = {}) => ({
  restore_session: { value: profileOf('Steve') },
  get_stored: { value: storedWith(['Steve'], 'Steve', true, { settings: { autoUpdate: false } }) },
  get_catalogue: { value: catalogue },
  system_info: { value: { totalMemoryGb: 16, autoMemoryGb: 6, java: '21.0.5', daredove: '0.3.0', store: false } },
  list_skins: { value: { library: [], defaults: [] } },
  ...more,
});

const emit = (page, event, payload) => page.evaluate(([e, p]) => window.fakeBridge.emit(e, p), [event, payload]);
const fill = (page) => page.locator('.play-slab-fill').evaluate((el) => el.style.transform);

describe('home', () => {
  it('install progress drives the label, the fill and the progress line; every start control waits', async () => {
    const page = await openPage(chromium.browser, app({ play: { hold: true } }));
    const play = page.locator('.play-button');
    await play.waitFor();
    await screenshot(page, 'screen-home');
    await play.click();
    await page.getByText('Préparation').waitFor();
    assert.deepEqual(await calls(page, 'play'), [{ mode: null, server: null }]);
    const steps = [
      [{ phase: 'java', done: 0, total: 0 }, '0 %', 'scaleX(0)', 'Installation de Java · 0/0'],
      [{ phase: 'libraries', done: 29, total: 100 }, '29 %', 'scaleX(0.29)', 'Téléchargement de Minecraft · 29/100'],
      [{ phase: 'assets', done: 1234, total: 2468 }, '50 %', 'scaleX(0.5)', 'Téléchargement des ressources · 1\u202f234/2\u202f468'],
    ];
    for (const [progress, label, transform, line] of steps) {
      await emit(page, 'install-progress', progress);
      await page.locator('.play-label', { hasText: label }).waitFor();
      assert.equal(await fill(page), transform);
      assert.equal((await page.locator('.play-progress').textContent()).trim(), line);
    }
    await screenshot(page, 'screen-home-installing');
    assert.equal(await play.isDisabled(), true);
    assert.equal(await page.getByRole('button', { name: /^Skyblock.*, jouer$/ }).isDisabled(), true);
    assert.equal(await page.getByRole('button', { name: /^Lobby.*, jouer$/ }).isDisabled(), true);
    await page.getByRole('group', { name: 'Survie' }).waitFor();
    assert.deepEqual(page.errors, []);
    await page.context().close();
  });

  it('an error of two lines under the button leaves the button where it was', async () => {
    const long = "Erreur réseau : connexion refusée par resources.download.minecraft.net";
    const page = await openPage(chromium.browser, app({ play: { error: long } }));
    const play = page.locator('.play-button');
    await play.waitFor();
    await page.evaluate(() => document.fonts.ready);
    const top = () => play.evaluate((button) => button.getBoundingClientRect().top);
    const before = await top();
    await play.click();
    const error = page.locator('.play-error');
    await error.getByText(long).waitFor();
    const lines = await error.evaluate((span) => span.getClientRects().length);
    assert.ok(lines >= 2, `the error takes ${lines} line`);
    assert.equal(await top(), before);
    // The status pill below moves down, inside the band.
    const [pill, band] = await Promise.all(
      ['.status-pill', '.home-hero'].map((selector) => page.locator(selector).evaluate((element) => element.getBoundingClientRect().bottom)),
    );
    assert.ok(pill <= band, `the status pill ends at ${pill}, past the band's ${band}`);
    assert.equal(await page.locator('.status-pill').evaluate((element) => element.getBoundingClientRect().height), 36);
    await screenshot(page, 'home-two-line-error');
    await page.context().close();
  });

  it('a start that fails shows its text under the button', async () => {
    const page = await openPage(chromium.browser, app({ play: { values: [] , error: 'Aucun compte connecté.' } }));
    await page.getByRole('button', { name: /^Skyblock.*, jouer$/ }).click();
    await page.getByText('Aucun compte connecté.').waitFor();
    assert.deepEqual(await calls(page, 'play'), [{ mode: 'skyblock', server: null }]);
    await page.context().close();
  });
});

describe('after an install', () => {
  const facts = (java) => ({ totalMemoryGb: 16, autoMemoryGb: 6, java, daredove: '0.3.0', store: false });
  const availability = (page) => page.locator('.version-entry').first().textContent();

  // Java comes with the first install; the facts the page read at start said none.
  // `read`: the facts of each `system_info`, in turn; the last is repeated.
  for (const [how, read, end] of [
    ['the game started', [null, '21.0.5'], async (page) => page.evaluate(() => window.fakeBridge.settle('play', { value: null }))],
    ['the start failed after installing', [null, '21.0.5'], async (page) => page.evaluate(() => window.fakeBridge.settle('play', { error: 'Java n\'a pas pu démarrer : refusé' }))],
    ['the game ended', [null, null, '21.0.5'], async (page) => {
      await page.evaluate(() => window.fakeBridge.settle('play', { value: null }));
      await page.getByText('Minecraft est ouvert.').waitFor();
      await emit(page, 'game-exited', 0);
    }],
  ]) {
    it(`the version picker and the settings show Java installed once ${how}`, async () => {
      const page = await openPage(chromium.browser, app({ play: { hold: true }, system_info: { values: read.map(facts) } }));
      await page.locator('.version-trigger').click();
      assert.match(await availability(page), /À télécharger/);
      await page.keyboard.press('Escape');
      await page.locator('.version-popover').waitFor({ state: 'detached' });
      await page.locator('.play-button').click();
      await end(page);
      await page.locator('.version-trigger').click();
      await page.locator('.version-entry').first().getByText(/^Installée/).waitFor();
      await page.keyboard.press('Escape');
      await page.getByRole('button', { name: 'Paramètres' }).click();
      await page.getByRole('navigation', { name: 'Paramètres' }).getByRole('button', { name: 'Jeu' }).click();
      await page.getByText(', installé et mis à jour par le launcher.').waitFor();
      assert.equal(await page.getByText('Java sera installé').count(), 0);
      assert.deepEqual(page.errors, []);
      await page.context().close();
    });
  }
});

/** The back end's console: every entry above `after`; the test adds lines as the game would. */
const serveConsole = (page, lines) =>
  page.evaluate((held) => {
    window.consoleLines = held;
    window.fakeBridge.answer('game_console', ({ after }) => ({
      session: 1,
      running: true,
      entries: window.consoleLines.filter((entry) => entry.id > after),
    }));
  }, lines);

describe('console', () => {
  it('follows the newest lines until scrolled up, then offers "Dernières lignes"; copy puts the lines shown', async () => {
    const page = await openPage(chromium.browser, app());
    await serveConsole(page, entries(200));
    // The test origin is not a secure one, so it has no clipboard: stand in for the system's.
    await page.evaluate(() => {
      Object.defineProperty(navigator, 'clipboard', {
        value: { writeText: async (text) => void (window.clipboardText = text) },
      });
    });
    await page.getByRole('button', { name: 'Console' }).click();
    const log = page.getByRole('log', { name: 'Sortie du jeu' });
    await log.getByText('Ligne 200', { exact: true }).waitFor();
    const distance = () => log.evaluate((el) => el.scrollHeight - el.scrollTop - el.clientHeight);
    assert.ok((await distance()) < 24);
    assert.equal(await page.getByRole('button', { name: 'Dernières lignes' }).count(), 0);
    await screenshot(page, 'screen-console');

    await log.evaluate((el) => {
      el.scrollTop = el.scrollHeight - el.clientHeight - 300;
      el.dispatchEvent(new Event('scroll'));
    });
    await page.getByRole('button', { name: 'Dernières lignes' }).waitFor();
    const kept = await log.evaluate((el) => el.scrollTop);
    await page.evaluate((line) => window.consoleLines.push(line), entries(1, 201)[0]);
    await log.getByText('Ligne 201', { exact: true }).waitFor();
    assert.equal(await log.evaluate((el) => el.scrollTop), kept);
    await page.getByRole('button', { name: 'Dernières lignes' }).click();
    await page.waitForFunction(() => {
      const el = document.querySelector('[role="log"]');
      return el.scrollHeight - el.scrollTop - el.clientHeight < 24;
    });

    await page.getByRole('button', { name: 'Infos' }).click();
    await page.getByRole('button', { name: 'Copier' }).click();
    await page.getByRole('button', { name: 'Copié' }).waitFor();
    const expected = entries(201).filter((e) => e.level === 'warn').map((e) => e.message).join('\n');
    assert.equal(await page.evaluate(() => window.clipboardText), expected);
    await page.context().close();
  });

  it('a full console keeps few lines in the document, its last one in view; search, selection and copy reach every entry', async () => {
    const page = await openPage(chromium.browser, app());
    // 10,000 entries, then 100 more at each poll, as a running game gives them.
    const lines = entries(10_000);
    lines[600].message = 'Mod introuvable : sodium';
    await serveConsole(page, lines);
    await page.getByRole('button', { name: 'Console' }).click();
    const log = page.getByRole('log', { name: 'Sortie du jeu' });
    const inView = (text) =>
      log.evaluate((el, t) => {
        const line = [...el.querySelectorAll('.console-line')].find((l) => l.textContent === t);
        if (!line) return false;
        const [outer, inner] = [el.getBoundingClientRect(), line.getBoundingClientRect()];
        return inner.top >= outer.top && inner.bottom <= outer.bottom + 1;
      }, text);
    const drawnLines = () => log.locator('.console-line').count();
    await page.waitForFunction(() => document.querySelector('[role="log"]')?.textContent.includes('Ligne 10000'));
    await page.waitForFunction(() => {
      const el = document.querySelector('[role="log"]');
      return el.scrollHeight - el.scrollTop - el.clientHeight < 24;
    });
    assert.ok(await inView('Ligne 10000'));
    assert.ok((await drawnLines()) <= 200, `${await drawnLines()} lines in the document`);
    for (let poll = 0; poll < 3; poll++) {
      const from = 10_001 + 100 * poll;
      await page.evaluate((more) => window.consoleLines.push(...more), entries(100, from));
      await page.waitForFunction((t) => document.querySelector('[role="log"]').textContent.includes(t), `Ligne ${from + 99}`);
      await page.waitForFunction((t) => {
        const el = document.querySelector('[role="log"]');
        return el.scrollHeight - el.scrollTop - el.clientHeight < 24;
      });
      assert.ok(await inView(`Ligne ${from + 99}`));
      assert.ok((await drawnLines()) <= 200, `${await drawnLines()} lines in the document`);
    }
    // The console keeps 10,000: the first 300 have left. The oldest still held is drawn at the top.
    await log.evaluate((el) => {
      el.scrollTop = 0;
      el.dispatchEvent(new Event('scroll'));
    });
    await log.getByText('Ligne 301', { exact: true }).waitFor();
    assert.ok(await inView('Ligne 301'));
    assert.ok((await drawnLines()) <= 200);

    // Ctrl+A in the log and a copy: every entry shown, not only those drawn.
    await log.focus();
    await page.keyboard.press('Control+a');
    const copied = () =>
      log.evaluate((el) => {
        const data = new DataTransfer();
        el.dispatchEvent(new ClipboardEvent('copy', { clipboardData: data, bubbles: true, cancelable: true }));
        return data.getData('text/plain');
      });
    const all = (await copied()).split('\n');
    assert.equal(all.length, 10_000);
    assert.deepEqual([all[0], all.at(-1)], ['Ligne 301', 'Ligne 10300']);
    // A selection from a drawn line to one far below, drawn once scrolled to: every entry between.
    await log.evaluate((el) => {
      const first = [...el.querySelectorAll('.console-line')].find((l) => l.textContent === 'Ligne 302');
      window.getSelection().collapse(first.firstChild, 2);
    });
    // As a drag does: the selection starts, then the view scrolls.
    await page.evaluate(() => new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve))));
    await log.evaluate((el) => {
      el.scrollTop = el.scrollHeight;
      el.dispatchEvent(new Event('scroll'));
    });
    await log.getByText('Ligne 10300', { exact: true }).waitFor();
    await log.getByText('Ligne 302', { exact: true }).waitFor();
    await log.evaluate((el) => {
      const last = [...el.querySelectorAll('.console-line')].find((l) => l.textContent === 'Ligne 10299');
      window.getSelection().extend(last.firstChild, 5);
    });
    const part = (await copied()).split('\n');
    assert.equal(part.length, 10_299 - 302 + 1);
    assert.deepEqual([part[0], part[1], part.at(-2), part.at(-1)], ['gne 302', 'Ligne 303', 'Ligne 10298', 'Ligne']);

    // The search finds an entry far out of view, at once.
    await page.getByRole('searchbox').fill('sodium');
    await log.getByText('Mod introuvable : sodium', { exact: true }).waitFor();
    assert.equal(await drawnLines(), 1);
    assert.deepEqual(page.errors, []);
    await page.context().close();
  });

  it('after "Effacer": nothing left, counts at 0, copy and clear disabled', async () => {
    const page = await openPage(chromium.browser, app({ game_console: { values: [{ session: 1, running: false, entries: entries(3) }, { session: 1, running: false, entries: [] }] } }));
    await page.getByRole('button', { name: 'Console' }).click();
    await page.getByText('Sortie de la dernière partie.').waitFor();
    await page.getByRole('button', { name: 'Effacer' }).click();
    await page.getByText("Rien pour l'instant.").waitFor();
    assert.equal(await page.getByRole('button', { name: 'Copier' }).isDisabled(), true);
    assert.equal(await page.getByRole('button', { name: 'Effacer' }).isDisabled(), true);
    assert.equal(await page.locator('.level-count').allTextContents().then((t) => t.join(' ')), '0 0 0');
    await page.context().close();
  });
});

describe('crash dialog', () => {
  it('a game ended without a code shows "inconnu"; "Relancer" closes it and starts again', async () => {
    const page = await openPage(chromium.browser, app({ game_console: { value: { session: 1, running: false, entries: entries(45) } }, play: { hold: true } }));
    await page.locator('.play-button').waitFor();
    await emit(page, 'game-exited', null);
    const dialog = page.getByRole('dialog');
    await dialog.getByText("Minecraft s'est arrêté").waitFor();
    await dialog.getByText('Le jeu s\'est fermé avec le code inconnu.', { exact: false }).waitFor();
    const log = await dialog.locator('pre').textContent();
    assert.equal(log, entries(45).slice(-40).map((e) => e.message).join('\n'));
    await screenshot(page, 'screen-crash');
    await dialog.getByRole('button', { name: 'Relancer' }).click();
    await page.getByRole('dialog').waitFor({ state: 'detached' });
    assert.deepEqual(await calls(page, 'play'), [{ mode: null, server: null }]);
    await page.getByText('Préparation').waitFor();
    await page.context().close();
  });
});

describe('settings', () => {
  const storage = (reclaimable) => ({
    storage_usage: {
      value: {
        parts: [
          { id: 'assets', label: 'Ressources', bytes: 812345678 },
          { id: 'java', label: 'Java', bytes: 190000000 },
          { id: 'worlds', label: 'Mondes', bytes: 0 },
        ],
        reclaimable,
        gameDir: '/home/steve/.brisel-daredove',
      },
    },
  });

  it('fetches the storage when its section is shown; nothing to clean disables the button', async () => {
    const page = await openPage(chromium.browser, app(storage(0)));
    await page.getByRole('button', { name: 'Paramètres' }).click();
    await page.getByRole('heading', { name: 'Générales' }).waitFor();
    await screenshot(page, 'screen-settings');
    assert.equal((await calls(page, 'storage_usage')).length, 0);
    await page.getByRole('navigation', { name: 'Paramètres' }).getByRole('button', { name: 'Stockage' }).click();
    await page.getByText('/home/steve/.brisel-daredove').waitFor();
    assert.equal((await calls(page, 'storage_usage')).length, 1);
    assert.equal(await page.getByRole('button', { name: 'Rien à nettoyer' }).isDisabled(), true);
    assert.equal(await page.getByRole('img', { name: /^Ressources .*, Java / }).count(), 1);
    assert.equal(await page.getByText('Mondes', { exact: true }).count(), 0);
    await screenshot(page, 'screen-settings-storage');
    await page.context().close();
  });

  // WebKitGTK states no dark preference by default: the off switch must be seen under both.
  it('an off switch stands out 3:1 from its track and its card, with or without a dark system preference', async () => {
    for (const colorScheme of ['light', 'dark']) {
      const page = await openPage(chromium.browser, app(), { colorScheme });
      await page.getByRole('button', { name: 'Paramètres' }).click();
      const off = page.locator('[data-slot="switch"][data-state="unchecked"]:not([disabled])').first();
      await off.waitFor();
      const box = await off.boundingBox();
      const thumb = await off.locator('[data-slot="switch-thumb"]').boundingBox();
      const margin = 6;
      const shot = await page.screenshot({ clip: { x: box.x - margin, y: box.y, width: box.width + 2 * margin, height: box.height } });
      const picture = await pixelsOf(page, shot);
      const middle = box.height / 2;
      const thumbColour = pixelAt(picture, thumb.x - box.x + margin + thumb.width / 2, middle);
      const trackColour = pixelAt(picture, margin + box.width - 5, middle);
      const cardColour = pixelAt(picture, 2, middle);
      const against = `${colorScheme}: thumb ${thumbColour}, track ${trackColour}, card ${cardColour}`;
      assert.ok(contrast(thumbColour, trackColour) >= 3, against);
      assert.ok(Math.max(contrast(trackColour, cardColour), contrast(thumbColour, cardColour)) >= 3, against);
      await screenshot(page, `screen-settings-switches-${colorScheme}`);
      await page.context().close();
    }
  });

  it('the memory slider moves with the keyboard within its bounds, once automatic is off', async () => {
    const page = await openPage(chromium.browser, app());
    await page.getByRole('button', { name: 'Paramètres' }).click();
    await page.getByRole('navigation', { name: 'Paramètres' }).getByRole('button', { name: 'Jeu' }).click();
    const slider = page.getByRole('slider', { name: 'Mémoire allouée' });
    assert.equal(await slider.getAttribute('aria-valuenow'), '6');
    assert.equal(await slider.getAttribute('aria-disabled'), 'true');
    await stopClock(page);
    await page.getByRole('switch', { name: 'Automatique' }).click();
    assert.equal(await slider.getAttribute('aria-valuenow'), '4');
    await slider.focus();
    await page.keyboard.press('ArrowRight');
    await page.keyboard.press('ArrowRight');
    assert.equal(await slider.getAttribute('aria-valuenow'), '6');
    await page.keyboard.press('End');
    assert.equal(await slider.getAttribute('aria-valuenow'), '14');
    await page.keyboard.press('ArrowRight');
    assert.equal(await slider.getAttribute('aria-valuenow'), '14');
    await page.keyboard.press('Home');
    assert.equal(await slider.getAttribute('aria-valuenow'), '2');
    await page.clock.runFor(SETTINGS_SAVE_DELAY_MS);
    await waitForCall(page, 'save_settings');
    const saved = await calls(page, 'save_settings');
    assert.equal(saved.at(-1).settings.memoryGb, 2);
    assert.equal(saved.at(-1).settings.memoryAuto, false);
    await screenshot(page, 'screen-settings-game');
    await page.context().close();
  });
});

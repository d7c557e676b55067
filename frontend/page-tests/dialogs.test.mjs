// Modal dialogs over the app: the keyboard stays inside them and the page behind is inert; the
// crash dialog opens on the end of its log.
import assert from 'node:assert/strict';
import { after, before, describe, it } from 'node:test';
import { catalogueWith, launch, openPage, profileOf, screenshot, storedWith } from './harness.mjs';
import { dataUrl, encodePng } from './png.mjs';

let chromium;
before(async () => {
  chromium = await launch();
});
after(async () => {
  await chromium?.close();
});

const SKIN = dataUrl(encodePng(64, 64, (x, y) => [4 * x, 4 * y, 77, 255]));
const player = { ...profileOf('Steve'), skin: { url: SKIN, model: 'classic' } };
const app = (more = {}) => ({
  restore_session: { value: player },
  get_stored: { value: storedWith(['Steve'], 'Steve', true, { settings: { autoUpdate: false } }) },
  get_catalogue: { value: catalogueWith() },
  list_skins: { value: { library: [], defaults: [] } },
  ...more,
});

// A console long enough to scroll, ending with the exception that stopped the game.
const entries = Array.from({ length: 45 }, (_, i) => ({
  id: i + 1,
  time: null,
  level: 'info',
  thread: null,
  logger: null,
  message: i === 44 ? 'java.lang.IllegalStateException: le monde est corrompu' : `Ligne ${i + 1}`,
  throwable: null,
}));

async function openCrash() {
  const page = await openPage(chromium.browser, app({ game_console: { value: { session: 1, running: false, entries } } }));
  await page.locator('.play-button').waitFor();
  await page.evaluate(() => window.fakeBridge.emit('game-exited', 1));
  const dialog = page.getByRole('dialog');
  await dialog.getByText("Minecraft s'est arrêté").waitFor();
  return { page, dialog };
}

async function openSkinEditor() {
  const page = await openPage(chromium.browser, app());
  await page.getByRole('button', { name: 'Skins', exact: true }).click();
  await page.getByRole('button', { name: 'Modifier le skin' }).click();
  const dialog = page.getByRole('dialog');
  await dialog.getByRole('heading', { name: 'Modifier le skin' }).waitFor();
  return { page, dialog };
}

/** Where the focus is after each of `presses` presses of `key`: true when inside the dialog. */
async function focusInsideAfter(page, key, presses) {
  const seen = [];
  for (let i = 0; i < presses; i++) {
    await page.keyboard.press(key);
    seen.push(await page.evaluate(() => Boolean(document.activeElement?.closest('[aria-modal="true"]'))));
  }
  return seen;
}

describe('modal dialogs', () => {
  for (const [name, open, presses] of [
    ['the crash dialog', openCrash, 12],
    ['the skin editor', openSkinEditor, 16],
  ]) {
    it(`${name}: Tab and Shift+Tab go round inside it, and the page behind is inert until it closes`, async () => {
      const { page, dialog } = await open();
      const header = page.locator('header');
      assert.equal(await header.evaluate((h) => h.closest('[inert]') !== null), true, 'the title bar is not inert');
      assert.deepEqual(await focusInsideAfter(page, 'Tab', presses), Array(presses).fill(true), 'Tab left the dialog');
      assert.deepEqual(await focusInsideAfter(page, 'Shift+Tab', presses), Array(presses).fill(true), 'Shift+Tab left the dialog');
      await page.keyboard.press('Escape');
      await dialog.waitFor({ state: 'detached' });
      // The page behind is given back once the dialog's effects are released, which may come a
      // moment after the dialog leaves the page on a busy machine.
      await page.waitForFunction(() => !document.querySelector('header')?.closest('[inert]'), null, { timeout: 30000 })
        .catch(() => {});
      assert.equal(await header.evaluate((h) => h.closest('[inert]') !== null), false, 'the title bar stays inert');
      assert.deepEqual(page.errors, []);
      await page.context().close();
    });
  }

  // The dialog opens by itself, while the play button is disabled or nothing has the focus.
  for (const [how, close] of [
    ['Escape', (page) => page.keyboard.press('Escape')],
    ['its close button', (page, dialog) => dialog.getByRole('button', { name: 'Fermer' }).click()],
  ]) {
    it(`the crash dialog closed by ${how} gives the focus to the play button`, async () => {
      const { page, dialog } = await openCrash();
      await close(page, dialog);
      await dialog.waitFor({ state: 'detached' });
      await page.waitForFunction(() => document.activeElement !== document.body, null, { timeout: 30000 }).catch(() => {});
      const focused = await page.evaluate(() => {
        const active = document.activeElement;
        return active?.classList.contains('play-button') ? 'play-button' : `${active?.tagName}.${active?.className}`;
      });
      assert.equal(focused, 'play-button');
      assert.deepEqual(page.errors, []);
      await page.context().close();
    });
  }

  it('the crash dialog opens on the last line of its log', async () => {
    const { page, dialog } = await openCrash();
    const log = dialog.locator('pre');
    const { scrollTop, scrollHeight, clientHeight } = await log.evaluate((pre) => ({
      scrollTop: pre.scrollTop,
      scrollHeight: pre.scrollHeight,
      clientHeight: pre.clientHeight,
    }));
    assert.ok(scrollHeight > clientHeight, 'the log does not scroll');
    assert.ok(scrollHeight - clientHeight - scrollTop <= 1, `scrolled to ${scrollTop} of ${scrollHeight - clientHeight}`);
    await screenshot(page, 'crash-dialog');
    await page.context().close();
  });
});

describe('a game that Java refused to start', () => {
  it('says Java refused the Java arguments, names the one, and offers Paramètres › Jeu', async () => {
    const jvm = [
      "Unrecognized VM option 'OptionInexistante'",
      'Error: Could not create the Java Virtual Machine.',
      'Error: A fatal exception has occurred. Program will exit.',
    ].map((message, i) => ({ id: i + 1, time: null, level: 'info', thread: null, logger: null, message, throwable: null }));
    const page = await openPage(
      chromium.browser,
      app({
        game_console: { value: { session: 1, running: false, entries: jvm } },
        system_info: { value: { totalMemoryGb: 16, autoMemoryGb: 6, java: '21.0.5', daredove: '0.3.0', store: false } },
      }),
    );
    await page.locator('.play-button').waitFor();
    await page.evaluate(() => window.fakeBridge.emit('game-exited', 1));
    const dialog = page.getByRole('dialog');
    await dialog.getByRole('heading', { name: "Java n'a pas démarré le jeu" }).waitFor();
    assert.equal(
      await dialog.locator('.dialog-description').textContent(),
      "Java a refusé les arguments Java de Paramètres › Jeu (« Unrecognized VM option 'OptionInexistante' ») et le jeu s'est fermé aussitôt, avec le code 1. Corrige-les ou vide le champ, puis relance.",
    );
    assert.equal(await dialog.getByRole('button', { name: 'Relancer' }).count(), 0);
    await screenshot(page, 'dialog-jvm-refused');
    await dialog.getByRole('button', { name: 'Paramètres › Jeu' }).click();
    await page.getByRole('dialog').waitFor({ state: 'detached' });
    await page.locator('.settings-section-title', { hasText: 'Jeu' }).waitFor();
    await page.getByText('Au lancement du jeu').first().waitFor();
    await page.context().close();
  });
});

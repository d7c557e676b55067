// The home after the content server was down at start: the catalogue is asked again when the
// player tries again and after a launch, and the home and its alert follow.
import assert from 'node:assert/strict';
import { after, before, describe, it } from 'node:test';
import { calls, catalogueMod, catalogueWith, launch, openPage, profileOf, storedWith, waitForCall } from './harness.mjs';

let chromium;
before(async () => {
  chromium = await launch();
});
after(async () => {
  await chromium?.close();
});

const DOWN = 'Impossible de récupérer la configuration du jeu. Vérifie ta connexion Internet.';
const catalogue = catalogueWith({
  modes: [
    { id: 'lobby', name: 'Lobby', image: null },
    { id: 'survie', name: 'Survie', image: null },
  ],
  mods: [catalogueMod('sodium', 'Sodium', 'performance', { default: true }), catalogueMod('iris', 'Iris', 'visual')],
});

/** Signed in, with the content server down for the first `failures` catalogue requests. */
const outage = (failures, more = {}) => ({
  restore_session: { value: profileOf('Steve') },
  get_stored: { value: storedWith(['Steve'], 'Steve', true, { settings: { autoUpdate: false } }) },
  get_catalogue: { outcomes: [...Array(failures).fill({ error: DOWN }), { value: catalogue }] },
  server_status: { hold: true },
  ...more,
});

const modes = (page) => page.locator('.mode-name').allTextContents();

describe('after an outage at start', () => {
  it('the mods summary says the mods are not known yet, not zero, until the catalogue comes', async () => {
    const page = await openPage(chromium.browser, outage(1));
    const alert = page.getByRole('alert');
    await alert.getByText(DOWN).waitFor();
    const summary = page.locator('.mods-summary');
    await summary.waitFor();
    const shown = await summary.textContent();
    assert.doesNotMatch(shown, /0 mod activé|sans mods/);
    assert.match(shown, /^\? mods activésPas encore connus, en attente du catalogue/);
    await alert.getByRole('button', { name: 'Réessayer' }).click();
    await summary.getByText('Sodium', { exact: true }).waitFor();
    assert.match(await summary.textContent(), /^1 mod activéSodium/);
    await page.context().close();
  });

  it('"Réessayer" in the alert asks again: the modes come and the alert goes', async () => {
    const page = await openPage(chromium.browser, outage(2));
    const alert = page.getByRole('alert');
    await alert.getByText(DOWN).waitFor();
    assert.deepEqual(await modes(page), []);
    await alert.getByRole('button', { name: 'Réessayer' }).click();
    await waitForCall(page, 'get_catalogue', 2);
    await alert.getByText(DOWN).waitFor();
    await alert.getByRole('button', { name: 'Réessayer' }).click();
    await page.locator('.mode-name', { hasText: 'Survie' }).waitFor();
    await alert.waitFor({ state: 'detached' });
    assert.equal(await page.getByText('Minecraft 1.21.4 · Fabric').count() > 0, true);
    await page.context().close();
  });

  it('the play button asks again, and a successful launch brings the fresh catalogue', async () => {
    const page = await openPage(chromium.browser, outage(2, { play: { hold: true } }));
    await page.getByRole('alert').getByText(DOWN).waitFor();
    await page.locator('.play-button').click();
    await waitForCall(page, 'get_catalogue', 2);
    assert.deepEqual(await modes(page), []);
    await page.evaluate(() => window.fakeBridge.settle('play', { value: null }));
    await waitForCall(page, 'get_catalogue', 3);
    await page.locator('.mode-name', { hasText: 'Survie' }).waitFor();
    await page.getByRole('alert').waitFor({ state: 'detached' });
    assert.deepEqual(await calls(page, 'play'), [{ mode: null, server: null }]);
    await page.context().close();
  });

  it('another failure shown in the alert offers no retry and stays when the catalogue comes back', async () => {
    const page = await openPage(
      chromium.browser,
      outage(1, {
        get_stored: { value: storedWith(['Steve', 'Alex'], 'Steve', true, { settings: { autoUpdate: false } }) },
        use_account: { error: 'Ce compte doit se reconnecter.' },
        play: { value: null },
      }),
    );
    const alert = page.getByRole('alert');
    await alert.getByText(DOWN).waitFor();
    await page.getByTitle('Comptes').click();
    await page.locator('[data-slot="popover-content"]').getByRole('button', { name: 'Alex', exact: true }).click();
    await alert.getByText('Ce compte doit se reconnecter.').waitFor();
    assert.equal(await alert.getByRole('button', { name: 'Réessayer' }).count(), 0);
    await page.locator('.play-button').click();
    await page.locator('.mode-name', { hasText: 'Survie' }).waitFor();
    assert.equal(await alert.getByText('Ce compte doit se reconnecter.').count(), 1);
    await page.context().close();
  });
});

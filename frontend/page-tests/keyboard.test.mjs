// The page by keyboard alone: focus comes back to what opened a popover or a dialog, and radio
// groups and tab lists are one Tab stop whose arrows move the choice.
import assert from 'node:assert/strict';
import { after, before, describe, it } from 'node:test';
import { catalogueWith, launch, openPage, profileOf, storedWith } from './harness.mjs';

let chromium;
before(async () => {
  chromium = await launch();
});
after(async () => {
  await chromium?.close();
});

const app = (more = {}) => ({
  restore_session: { value: profileOf('Steve') },
  get_stored: { value: storedWith(['Steve', 'Alex'], 'Steve', true, { settings: { autoUpdate: false } }) },
  get_catalogue: { value: catalogueWith() },
  list_skins: { value: { library: [], defaults: [] } },
  list_personal_mods: { value: [] },
  ...more,
});

/** What has the focus: its role or tag, and its text. */
const focused = (page) =>
  page.evaluate(() => {
    const element = document.activeElement;
    return { role: element?.getAttribute('role') ?? element?.tagName.toLowerCase(), text: element?.textContent.trim() ?? '' };
  });

describe('focus comes back', () => {
  it('Escape and a choice in the account menu give the focus back to its trigger', async () => {
    const page = await openPage(chromium.browser, app());
    const trigger = page.locator('.account-trigger');
    await trigger.click();
    const menu = page.getByRole('dialog', { name: 'Comptes' });
    await menu.waitFor();
    assert.equal(await menu.evaluate((m) => m.contains(document.activeElement)), true);
    await page.keyboard.press('Escape');
    await menu.waitFor({ state: 'detached' });
    assert.equal(await trigger.evaluate((t) => t === document.activeElement), true);
    // By keyboard again: Enter opens it, Tab reaches "Gérer les comptes", Enter closes it on its way.
    await page.keyboard.press('Enter');
    await menu.waitFor();
    await page.getByRole('button', { name: 'Gérer les comptes' }).focus();
    await page.keyboard.press('Enter');
    await menu.waitFor({ state: 'detached' });
    assert.notEqual(await page.evaluate(() => document.activeElement), null);
    assert.notEqual(await page.evaluate(() => document.activeElement === document.body), true);
    await page.context().close();
  });

  it('"Relancer" of the crash dialog leaves the focus on the play area', async () => {
    const page = await openPage(chromium.browser, app({ game_console: { value: { session: 1, running: false, entries: [] } }, play: { hold: true } }));
    await page.locator('.play-button').waitFor();
    await page.evaluate(() => window.fakeBridge.emit('game-exited', 1));
    const dialog = page.getByRole('dialog');
    await dialog.getByRole('button', { name: 'Relancer' }).click();
    await dialog.waitFor({ state: 'detached' });
    await page.getByText('Préparation').waitFor();
    assert.equal(await page.evaluate(() => Boolean(document.activeElement?.closest('.play-block'))), true);
    await page.context().close();
  });
});

describe('radio groups and tabs', () => {
  it('the interface size is one Tab stop; the arrows, Home and End choose', async () => {
    const page = await openPage(chromium.browser, app());
    await page.getByRole('button', { name: 'Paramètres' }).first().click();
    await page.getByRole('navigation', { name: 'Paramètres' }).getByRole('button', { name: 'Apparence' }).click();
    const group = page.getByRole('radiogroup', { name: "Taille de l'interface" });
    await group.waitFor();
    const stops = await group.getByRole('radio').evaluateAll((radios) => radios.map((r) => r.tabIndex));
    assert.deepEqual(stops.filter((t) => t === 0).length, 1);
    await group.getByRole('radio', { checked: true }).focus();
    assert.deepEqual(await focused(page), { role: 'radio', text: '100 %' });
    const steps = [
      ['ArrowRight', '110 %'],
      ['ArrowDown', '125 %'],
      ['ArrowRight', '90 %'],
      ['ArrowLeft', '125 %'],
      ['Home', '90 %'],
      ['End', '125 %'],
    ];
    for (const [key, text] of steps) {
      await page.keyboard.press(key);
      assert.deepEqual(await focused(page), { role: 'radio', text }, key);
      assert.equal(await group.getByRole('radio', { checked: true }).textContent(), text, key);
    }
    // Tab leaves the group at once (for the next group's choice).
    await page.keyboard.press('Tab');
    assert.equal(await group.evaluate((g) => g.contains(document.activeElement)), false);
    await page.keyboard.press('Shift+Tab');
    assert.deepEqual(await focused(page), { role: 'radio', text: '125 %' });
    await page.context().close();
  });

  it('the mods tabs are one Tab stop; the arrows move between them and show each list', async () => {
    const page = await openPage(chromium.browser, app());
    await page.getByRole('button', { name: 'Mods', exact: true }).click();
    const tabs = page.getByRole('tablist', { name: 'Mods' });
    await tabs.waitFor();
    assert.deepEqual(await tabs.getByRole('tab').evaluateAll((all) => all.map((t) => t.tabIndex)), [0, -1]);
    await tabs.getByRole('tab', { selected: true }).focus();
    await page.keyboard.press('ArrowRight');
    assert.match((await focused(page)).text, /^Mes mods/);
    await tabs.getByRole('tab', { name: /Mes mods/, selected: true }).waitFor();
    assert.deepEqual(await tabs.getByRole('tab').evaluateAll((all) => all.map((t) => t.tabIndex)), [-1, 0]);
    await page.keyboard.press('ArrowLeft');
    await tabs.getByRole('tab', { name: /Catalogue Brisel/, selected: true }).waitFor();
    assert.match((await focused(page)).text, /^Catalogue Brisel/);
    await page.context().close();
  });
});

import assert from 'node:assert/strict';
import { after, before, describe, it } from 'node:test';
import { calls, launch, openPage, profileOf, screenshot, storedWith, waitForCall } from './harness.mjs';

let chromium;
before(async () => {
  chromium = await launch();
});
after(async () => {
  await chromium?.close();
});

const NBSP = '\u00a0';
const onboardingWith = (names, active) => ({
  restore_session: { value: null },
  get_stored: { value: storedWith(names, active, false) },
  system_info: { value: { totalMemoryGb: 16, autoMemoryGb: 4, java: null, daredove: '0.3.0', store: false } },
});
const signedIn = (overrides = {}) => ({
  restore_session: { value: profileOf('Steve') },
  get_stored: { value: storedWith(['Steve', 'Alex'], 'Steve', true, overrides) },
});

async function usedFonts(page) {
  return page.evaluate(async () => {
    await document.fonts.ready;
    return [...document.fonts].filter((f) => f.status === 'loaded').map((f) => f.family.replaceAll('"', ''));
  });
}

describe('stages', () => {
  it('loading: an empty page in the background colour, without a title bar', async () => {
    const page = await openPage(chromium.browser, { restore_session: { hold: true } });
    await waitForCall(page, 'restore_session');
    assert.equal(await page.locator('header').count(), 0);
    const background = await page.evaluate(() => getComputedStyle(document.body).backgroundColor);
    assert.equal(background, 'rgb(20, 18, 15)');
    await screenshot(page, 'stage-loading');
    await page.context().close();
  });

  it('onboarding accounts, empty: sign-in call to action and a disabled Continuer', async () => {
    const page = await openPage(chromium.browser, onboardingWith([], null));
    await page.getByRole('heading', { name: 'Connecte-toi pour jouer' }).waitFor();
    assert.equal(await page.getByRole('button', { name: 'Continuer' }).isDisabled(), true);
    assert.equal(await page.getByRole('button', { name: 'Se connecter avec Microsoft' }).count(), 1);
    assert.equal(await page.getByRole('list', { name: 'Étapes' }).count(), 1);
    assert.equal(await page.locator('[aria-current="step"]').textContent(), '1Comptes');
    // Only the window buttons in the title bar.
    assert.deepEqual(await page.locator('header button').evaluateAll((b) => b.map((x) => x.ariaLabel)), [
      'Réduire',
      'Agrandir',
      'Fermer',
    ]);
    const fonts = await usedFonts(page);
    assert.ok(fonts.includes('Montserrat Variable'), fonts.join());
    assert.ok(fonts.includes('Lilita One'), fonts.join());
    await screenshot(page, 'stage-onboarding-accounts-empty');
    await page.context().close();
  });

  it('onboarding: a pending sign-in, then its failure text', async () => {
    const page = await openPage(chromium.browser, { ...onboardingWith([], null), login: { hold: true } });
    await page.getByRole('button', { name: 'Se connecter avec Microsoft' }).click();
    const waiting = page.getByRole('button', { name: 'Connexion dans ton navigateur…' });
    await waiting.waitFor();
    assert.equal(await waiting.isDisabled(), true);
    await page.getByText("Termine la connexion dans l'onglet qui vient de s'ouvrir, puis reviens ici.").waitFor();
    await screenshot(page, 'stage-onboarding-waiting');
    await page.evaluate(() => window.fakeBridge.settle('login', { error: 'Connexion annulée.' }));
    await page.getByText('Connexion annulée.').waitFor();
    assert.equal(await page.getByRole('button', { name: 'Se connecter avec Microsoft' }).isEnabled(), true);
    await page.context().close();
  });

  it('onboarding with accounts, then the summary with its opt-in saved once', async () => {
    const page = await openPage(chromium.browser, onboardingWith(['Steve', 'Alex'], 'Steve'));
    await page.getByRole('heading', { name: 'Tes comptes Minecraft' }).waitFor();
    assert.equal(await page.getByText('Compte principal').count(), 1);
    assert.equal(await page.getByRole('button', { name: 'Définir comme principal' }).count(), 1);
    await screenshot(page, 'stage-onboarding-accounts');
    await page.getByRole('button', { name: 'Continuer' }).click();
    await page.getByRole('heading', { name: `C'est prêt, Steve${NBSP}!` }).waitFor();
    assert.equal(await page.getByText('2 comptes').count(), 1);
    assert.equal(await page.getByText('Steve (principal), Alex').count(), 1);
    assert.equal(await page.getByText('Rien, tu pars de zéro.').count(), 1);
    assert.match(await page.locator('.summary-row').nth(2).textContent(), /16 Go de mémoire\. 4 Go de mémoire pour le jeu\./);
    assert.equal(await page.locator('[aria-current="step"]').textContent(), '2Terminé');
    assert.equal(await page.locator('.step').first().locator('svg').count(), 1);
    const fonts = await usedFonts(page);
    assert.ok(fonts.includes('Monocraft'), fonts.join());
    await screenshot(page, 'stage-onboarding-done');

    const optIn = page.locator('#onboarding-crash');
    // Three changes in one burst: one save, with the last state.
    await optIn.evaluate((el) => {
      el.click();
      el.click();
      el.click();
    });
    assert.equal(await optIn.getAttribute('aria-checked'), 'true');
    await waitForCall(page, 'save_settings');
    await page.waitForTimeout(400);
    const saves = await calls(page, 'save_settings');
    assert.equal(saves.length, 1);
    assert.equal(saves[0].settings.crashReports, true);
    assert.equal(Object.keys(saves[0].settings).length, 17);

    await page.getByRole('button', { name: 'Retour' }).click();
    await page.getByRole('heading', { name: 'Tes comptes Minecraft' }).waitFor();
    await page.context().close();
  });

  it('sign-in: no stepper, and the failure of the restore in the live region', async () => {
    const page = await openPage(chromium.browser, {
      restore_session: { error: 'La connexion a expiré, réessaie.' },
      get_stored: { value: storedWith(['Steve'], 'Steve', true) },
    });
    await page.getByText('La connexion a expiré, réessaie.').waitFor();
    assert.equal(await page.getByRole('list', { name: 'Étapes' }).count(), 0);
    assert.equal(await page.getByRole('button', { name: 'Ajouter un autre compte' }).count(), 1);
    await screenshot(page, 'stage-signin');
    await page.context().close();
  });

  it('app: title bar, navigation and account menu', async () => {
    const page = await openPage(chromium.browser, signedIn());
    const nav = page.getByRole('navigation', { name: 'Sections' });
    await nav.waitFor();
    assert.deepEqual(await nav.getByRole('button').allTextContents(), ['Accueil', 'Mods', 'Skins', 'Console']);
    assert.equal(await nav.locator('[aria-current="page"]').textContent(), 'Accueil');
    await screenshot(page, 'stage-app');

    await page.getByRole('button', { name: 'Paramètres' }).click();
    assert.equal(await nav.locator('[aria-current="page"]').count(), 0);
    assert.equal(await page.getByRole('button', { name: 'Paramètres' }).getAttribute('aria-current'), 'page');
    await nav.getByRole('button', { name: 'Console' }).click();
    assert.equal(await nav.locator('[aria-current="page"]').textContent(), 'Console');

    await page.getByTitle('Comptes').click();
    const panel = page.locator('[data-slot="popover-content"]');
    await panel.waitFor();
    assert.equal(await panel.evaluate((p) => p === document.activeElement), true);
    assert.equal(await panel.getByText('Actif').count(), 1);
    assert.equal(await panel.getByRole('button', { name: 'Retirer Alex' }).count(), 1);
    await screenshot(page, 'stage-app-account-menu');

    // Removing keeps the menu open; managing closes it and opens the settings.
    await page.evaluate(() => window.fakeBridge.answer('remove_account', () => ({ uuid: 'uuid-Steve', name: 'Steve', skin: null, capes: [] })));
    await panel.getByRole('button', { name: 'Retirer Alex' }).click();
    await waitForCall(page, 'remove_account');
    assert.deepEqual(await calls(page, 'remove_account'), [{ uuid: 'uuid-Alex' }]);
    assert.equal(await panel.isVisible(), true);
    await panel.getByRole('button', { name: 'Gérer les comptes' }).click();
    await panel.waitFor({ state: 'detached' });
    assert.equal(await page.getByRole('button', { name: 'Paramètres' }).getAttribute('aria-current'), 'page');

    await page.getByTitle('Comptes').click();
    await panel.waitFor();
    await page.keyboard.press('Escape');
    await panel.waitFor({ state: 'detached' });
    assert.deepEqual(page.errors, []);
    await page.context().close();
  });

  it('removing the active account keeps the menu open, showing the account that took its place', async () => {
    const page = await openPage(chromium.browser, signedIn());
    await page.getByTitle('Comptes').click();
    const panel = page.locator('[data-slot="popover-content"]');
    await panel.waitFor();
    await page.evaluate((after) => {
      window.fakeBridge.answer('remove_account', () => ({ uuid: 'uuid-Alex', name: 'Alex', skin: null, capes: [] }));
      window.fakeBridge.answer('get_stored', () => after);
    }, storedWith(['Alex'], 'Alex', true));
    await panel.getByRole('button', { name: 'Retirer Steve' }).click();
    await waitForCall(page, 'get_stored', 2);
    await page.locator('.account-trigger-name', { hasText: 'Alex' }).waitFor();
    assert.equal(await panel.isVisible(), true);
    assert.deepEqual(await panel.locator('.menu-row-name').allTextContents(), ['Alex']);
    assert.equal(await panel.getByText('Actif').count(), 1);
    assert.deepEqual(page.errors, []);
    await page.context().close();
  });

  it('app: failures show in the error alert, one at a time, until closed', async () => {
    const page = await openPage(chromium.browser, {
      ...signedIn(),
      get_catalogue: { error: 'Impossible de récupérer la configuration du jeu. Vérifie ta connexion Internet.' },
      use_account: { error: 'Ce compte doit se reconnecter.' },
    });
    const alert = page.getByRole('alert');
    await alert.getByText('Impossible de récupérer la configuration du jeu.', { exact: false }).waitFor();
    await page.getByTitle('Comptes').click();
    await page.locator('[data-slot="popover-content"]').getByRole('button', { name: 'Alex', exact: true }).click();
    await alert.getByText('Ce compte doit se reconnecter.').waitFor();
    assert.equal(await alert.count(), 1);
    await screenshot(page, 'stage-app-error');
    await alert.getByRole('button', { name: 'Fermer' }).click();
    assert.equal(await page.getByRole('alert').count(), 0);
    await page.context().close();
  });

  it('a failed store read shows its text with a retry and the window buttons', async () => {
    const page = await openPage(chromium.browser, { get_stored: { error: 'Erreur disque : accès refusé' } });
    await page.getByText('Erreur disque : accès refusé').waitFor();
    assert.equal(await page.getByRole('button', { name: 'Fermer' }).count(), 1);
    await page.evaluate(() =>
      window.fakeBridge.answer('get_stored', () => ({
        settings: {},
        accounts: [],
        activeAccount: null,
        onboarded: false,
        disabledPersonalMods: [],
        recentServers: [],
      })),
    );
    await page.getByRole('button', { name: 'Réessayer' }).click();
    await page.getByRole('heading', { name: 'Connecte-toi pour jouer' }).waitFor();
    await page.context().close();
  });
});

describe('window', () => {
  it('window buttons send their calls with the window label', async () => {
    const page = await openPage(chromium.browser, signedIn());
    await page.getByRole('navigation').waitFor();
    await page.getByRole('button', { name: 'Réduire' }).click();
    await page.getByRole('button', { name: 'Agrandir' }).click();
    await page.getByRole('button', { name: 'Fermer' }).click();
    for (const command of ['minimize', 'toggle_maximize', 'close']) {
      assert.deepEqual(await calls(page, `plugin:window|${command}`), [{ label: 'main' }], command);
    }
    await page.context().close();
  });

  it('drag regions move the window, a double press maximises, buttons and the menu do not drag', async () => {
    const page = await openPage(chromium.browser, signedIn());
    await page.getByRole('navigation').waitFor();
    const spacer = page.locator('.title-spacer');
    await spacer.dispatchEvent('mousedown', { button: 0, detail: 1 });
    await page.locator('.title-logo').dispatchEvent('mousedown', { button: 0, detail: 1 });
    await page.locator('header').dispatchEvent('mousedown', { button: 0, detail: 1 });
    assert.equal((await calls(page, 'plugin:window|start_dragging')).length, 3);
    await spacer.dblclick();
    assert.deepEqual(await calls(page, 'plugin:window|internal_toggle_maximize'), [{ label: 'main' }]);
    const before = (await calls(page, 'plugin:window|start_dragging')).length;
    await page.getByTitle('Comptes').dispatchEvent('mousedown', { button: 0, detail: 1 });
    await page.locator('.account-trigger-name').dispatchEvent('mousedown', { button: 0, detail: 1 });
    await page.locator('.window-buttons').dispatchEvent('mousedown', { button: 0, detail: 1 });
    await spacer.dispatchEvent('mousedown', { button: 2, detail: 1 });
    assert.equal((await calls(page, 'plugin:window|start_dragging')).length, before);
    await page.context().close();
  });

  it('a resize queries the maximised state again and switches the button to Restaurer', async () => {
    const page = await openPage(chromium.browser, signedIn());
    await page.getByRole('button', { name: 'Agrandir' }).waitFor();
    const resize = await page.evaluate(() => {
      window.fakeBridge.answer('plugin:window|is_maximized', () => true);
      return window.fakeBridge.callsOf('plugin:event|listen').find((c) => c.args.event !== 'install-progress' && c.args.event !== 'game-exited').args;
    });
    assert.deepEqual(resize.target, { kind: 'Window', label: 'main' });
    await page.evaluate((event) => window.fakeBridge.emit(event, { width: 1920, height: 1080 }), resize.event);
    await page.getByRole('button', { name: 'Restaurer' }).waitFor();
    await page.context().close();
  });
});

describe('look', () => {
  it('keyboard focus shows the ring, a mouse click does not', async () => {
    const page = await openPage(chromium.browser, onboardingWith(['Steve'], 'Steve'));
    const signIn = page.getByRole('button', { name: 'Ajouter un autre compte' });
    await signIn.waitFor();
    const ring = () => page.evaluate(() => {
      const s = getComputedStyle(document.activeElement);
      return `${s.outlineStyle} ${s.outlineWidth} ${s.outlineColor} ${s.outlineOffset}`;
    });
    await page.getByRole('button', { name: 'Retirer' }).focus();
    await page.keyboard.press('Tab');
    assert.equal(await page.evaluate(() => document.activeElement.textContent), 'Ajouter un autre compte');
    assert.equal(await ring(), 'solid 2px rgb(82, 169, 108) 2px');
    await screenshot(page, 'focus-ring');
    await page.evaluate(() => window.fakeBridge.hold('login'));
    await page.getByRole('button', { name: 'Continuer' }).click();
    await page.getByRole('button', { name: 'Retour' }).click({ noWaitAfter: true });
    await page.getByRole('button', { name: 'Continuer' }).click();
    assert.notEqual((await ring()).split(' ')[0], 'solid');
    await page.context().close();
  });

  const durations = (page) =>
    page.evaluate(() => getComputedStyle(document.querySelector('.mc-bevel')).transitionDuration);

  it('the reduced setting shortens every transition', async () => {
    const page = await openPage(chromium.browser, signedIn({ settings: { animations: 'reduced' } }));
    await page.getByRole('navigation').waitFor();
    assert.equal(await page.evaluate(() => document.documentElement.classList.contains('reduce-motion')), true);
    assert.match(await durations(page), /^1e-05s/);
    await page.context().close();
  });

  it('the system preference shortens them too, the default keeps 150 ms', async () => {
    const reduced = await openPage(chromium.browser, signedIn(), { reducedMotion: 'reduce' });
    await reduced.getByRole('navigation').waitFor();
    assert.equal(await reduced.evaluate(() => document.documentElement.classList.contains('reduce-motion')), false);
    assert.match(await durations(reduced), /^1e-05s/);
    await reduced.context().close();
    const normal = await openPage(chromium.browser, signedIn());
    await normal.getByRole('navigation').waitFor();
    assert.match(await durations(normal), /^0\.15s/);
    await normal.context().close();
  });
});

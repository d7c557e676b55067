import assert from 'node:assert/strict';
import { after, before, describe, it } from 'node:test';
import { STEP_TIMEOUT_MS, calls, launch, openPage, pixelsOf, screenshot, storedWith, waitForCall } from './harness.mjs';
import { dataUrl, encodePng } from './png.mjs';

let chromium;
before(async () => {
  chromium = await launch();
});
after(async () => {
  await chromium?.close();
});

// Every texel says where it is: red = 4 × x, green = 4 × y.
const coded = (height) => dataUrl(encodePng(64, height, (x, y) => [4 * x, 4 * y, 77, 255]));
const SYNTHETIC = coded(64);
const LEGACY = coded(32);
const plain = (r, g, b) => dataUrl(encodePng(64, 64, () => [r, g, b, 255]));
const CAPE = dataUrl(encodePng(64, 32, (x, y) => (x >= 1 && x < 11 && y >= 1 && y < 17 ? [200, 40, 40, 255] : [0, 0, 0, 0])));

const entry = (id, name, texture, model = 'classic') => ({ id, name, model, texture });
const listing = {
  library: [
    entry('a'.repeat(40), 'Synthétique', SYNTHETIC),
    entry('b'.repeat(40), 'Ancien format', LEGACY),
    entry('c'.repeat(40), 'Fin', SYNTHETIC, 'slim'),
  ],
  defaults: [entry('default-steve', 'Steve', plain(60, 120, 200)), entry('default-alex', 'Alex', plain(220, 150, 60), 'slim')],
};
const player = {
  uuid: 'uuid-Steve',
  name: 'Steve',
  skin: { url: SYNTHETIC, model: 'classic' },
  capes: [
    { id: 'cape-1', name: 'Migrateur', url: CAPE, active: true },
    { id: 'cape-2', name: 'Vanille', url: CAPE, active: false },
  ],
};
const signedIn = (extra = {}) => ({
  restore_session: { value: player },
  get_stored: { value: storedWith(['Steve'], 'Steve', true) },
  list_skins: { value: listing },
  ...extra,
});

async function openSkins(scenario, options) {
  const page = await openPage(chromium.browser, scenario, options);
  await page.getByRole('button', { name: 'Skins', exact: true }).click();
  await page.getByRole('heading', { name: 'Mes skins' }).waitFor();
  return page;
}

/** Where each cell of the 16 × 32 flat view comes from in the texture, painted in drawing order. */
function expectedCells(model, legacy) {
  const a = model === 'slim' ? 3 : 4;
  const base = [
    [[8, 8, 8, 8], [4, 0]],
    [[20, 20, 8, 12], [4, 8]],
    [[44, 20, a, 12], [4 - a, 8]],
    legacy ? [[44, 20, a, 12], [12, 8], true] : [[36, 52, a, 12], [12, 8]],
    [[4, 20, 4, 12], [4, 20]],
    legacy ? [[4, 20, 4, 12], [8, 20], true] : [[20, 52, 4, 12], [8, 20]],
  ];
  const outer = [
    [[40, 8, 8, 8], [4, 0]],
    [[20, 36, 8, 12], [4, 8]],
    [[44, 36, a, 12], [4 - a, 8]],
    [[52, 52, a, 12], [12, 8]],
    [[4, 36, 4, 12], [4, 20]],
    [[4, 52, 4, 12], [8, 20]],
  ];
  const cells = Array.from({ length: 32 }, () => Array(16).fill(null));
  for (const [[x, y, w, h], [gx, gy], mirrored] of [...base, ...(legacy ? outer.slice(0, 1) : outer)]) {
    for (let dy = 0; dy < h; dy++) {
      for (let dx = 0; dx < w; dx++) cells[gy + dy][gx + dx] = [mirrored ? x + w - 1 - dx : x + dx, y + dy];
    }
  }
  return cells;
}

/** The texel each cell of a tile's canvas shows (null where it is clear), read at the cell centres. */
function readCells(page, name) {
  return page.evaluate((tile) => {
    const button = [...document.querySelectorAll('.skin-tile-button')].find((b) => b.ariaLabel === tile);
    const canvas = button.closest('.skin-tile').querySelector('canvas');
    const { data } = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height);
    const scale = canvas.width / 16;
    const cells = [];
    for (let gy = 0; gy < 32; gy++) {
      const row = [];
      for (let gx = 0; gx < 16; gx++) {
        const at = 4 * ((gy * scale + scale / 2) * canvas.width + gx * scale + scale / 2);
        row.push(data[at + 3] === 0 ? null : [data[at] / 4, data[at + 1] / 4]);
      }
      cells.push(row);
    }
    return cells;
  }, name);
}

describe('skins screen', () => {
  it('draws each tile texel by texel from the rectangles of the flat view', async () => {
    const page = await openSkins(signedIn());
    const drawn = (name) => page.waitForFunction((tile) => {
      const button = [...document.querySelectorAll('.skin-tile-button')].find((b) => b.ariaLabel === tile);
      const canvas = button?.closest('.skin-tile')?.querySelector('canvas');
      return canvas && canvas.getContext('2d').getImageData(canvas.width / 2, 2, 1, 1).data[3] > 0;
    }, name, { polling: 50 });
    for (const [name, model, legacy] of [
      ['Synthétique', 'classic', false],
      ['Ancien format', 'classic', true],
      ['Fin', 'slim', false],
    ]) {
      await drawn(name);
      assert.deepEqual(await readCells(page, name), expectedCells(model, legacy), name);
    }
    const size = await page.locator('.skin-tile canvas').first().evaluate((c) => [c.width, c.height]);
    assert.deepEqual(size, [64, 128]);
    await page.context().close();
  });

  it('lists saved and default skins, wears a saved one at once and asks before a default one', async () => {
    const page = await openSkins(signedIn({ apply_skin: { value: { ...player, skin: { url: plain(60, 120, 200), model: 'classic' } } } }));
    const saved = page.getByRole('region', { name: 'Mes skins' });
    assert.equal(await saved.getByRole('button', { name: 'Ajouter un skin' }).count(), 1);
    assert.deepEqual(await saved.locator('.skin-tile-label').allTextContents(), ['Synthétique', 'Ancien format', 'Fin']);
    const defaults = page.getByRole('region', { name: 'Skins par défaut' });
    assert.deepEqual(await defaults.locator('.skin-tile-label').allTextContents(), ['Steve', 'Alex']);
    assert.equal(await defaults.getByRole('button', { name: 'Renommer Steve' }).count(), 0);
    assert.equal(await page.locator('[aria-pressed="true"].skin-tile-button').count(), 0);
    await page.getByRole('img', { name: 'Aperçu 3D de ton skin' }).or(page.locator('canvas[aria-label="Aperçu 3D de ton skin"]')).first().waitFor();
    await screenshot(page, 'skins-screen');

    await saved.getByRole('button', { name: 'Fin', exact: true }).click();
    await waitForCall(page, 'apply_skin');
    assert.deepEqual((await calls(page, 'apply_skin'))[0], { texture: SYNTHETIC, model: 'slim', cape: 'cape-1' });
    await waitForCall(page, 'get_stored', 2);
    assert.equal(await saved.getByRole('button', { name: 'Fin', exact: true }).getAttribute('aria-pressed'), 'true');

    await defaults.getByRole('button', { name: 'Alex', exact: true }).click();
    const dialog = page.getByRole('dialog');
    await dialog.getByRole('heading', { name: 'Porter « Alex » ?' }).waitFor();
    assert.deepEqual(await dialog.locator('canvas').evaluate((c) => [c.width, c.height]), [80, 160]);
    await screenshot(page, 'skins-wear-default');
    await dialog.getByRole('button', { name: 'Porter ce skin' }).click();
    await waitForCall(page, 'apply_skin', 2);
    assert.deepEqual((await calls(page, 'apply_skin'))[1], { texture: listing.defaults[1].texture, model: 'slim', cape: 'cape-1' });
    await page.context().close();
  });

  it('renames on Enter, sends nothing on Escape, removes without asking, and shows failures', async () => {
    const page = await openSkins(
      signedIn({ rename_skin: { value: 'Nouveau' }, remove_skin: { error: 'Erreur disque : Permission non accordée' } }),
    );
    await page.getByRole('button', { name: 'Renommer Synthétique' }).click();
    const field = page.getByRole('textbox', { name: 'Nouveau nom pour Synthétique' });
    assert.equal(await field.evaluate((f) => f === document.activeElement && f.selectionEnd - f.selectionStart), 11);
    assert.equal(await field.getAttribute('maxlength'), '32');
    await field.press('Escape');
    assert.equal((await calls(page, 'rename_skin')).length, 0);
    await page.getByRole('button', { name: 'Renommer Synthétique' }).click();
    await field.fill('  Nouveau ');
    await field.press('Enter');
    await waitForCall(page, 'rename_skin');
    assert.deepEqual((await calls(page, 'rename_skin'))[0], { id: 'a'.repeat(40), name: 'Nouveau' });
    await page.getByRole('button', { name: 'Nouveau', exact: true }).waitFor();

    await page.getByRole('button', { name: 'Retirer Fin' }).click();
    const alert = page.getByRole('alert').filter({ hasText: 'Erreur disque' });
    await alert.waitFor();
    assert.equal(await alert.evaluate((a) => getComputedStyle(a).color), 'rgb(255, 179, 176)');
    await page.context().close();
  });

  it('the editor changes model and cape together with the texture and saves them in one call', async () => {
    const page = await openSkins(signedIn({ apply_skin: { value: player } }));
    await page.getByRole('button', { name: 'Modifier le skin' }).click();
    const editor = page.getByRole('dialog');
    await editor.getByRole('heading', { name: 'Modifier le skin' }).waitFor();
    assert.equal(await editor.getByRole('radio', { name: /Classiques/ }).isChecked(), true);
    assert.equal(await editor.getByRole('button', { name: 'Migrateur' }).getAttribute('aria-pressed'), 'true');
    assert.deepEqual(await editor.locator('.cape-front').first().evaluate((c) => [c.offsetWidth, c.offsetHeight]), [45, 72]);
    await editor.locator('canvas[aria-label="Aperçu 3D de ton skin"]').waitFor();
    await screenshot(page, 'skins-editor');

    await editor.getByText('Fins').click();
    await editor.getByRole('button', { name: 'Vanille' }).click();
    await editor.getByRole('button', { name: 'Enregistrer le skin' }).click();
    await waitForCall(page, 'apply_skin');
    assert.deepEqual((await calls(page, 'apply_skin'))[0], { texture: SYNTHETIC, model: 'slim', cape: 'cape-2' });
    await page.getByRole('dialog').waitFor({ state: 'detached' });
    await page.context().close();
  });
});

describe('3D preview', () => {
  /** Share of the preview's pixels the model covers, how much redder than grey they are, and its outline. */
  async function picture(page) {
    const canvas = page.locator('.skins-stage canvas[aria-label="Aperçu 3D de ton skin"]');
    const { data: pixels } = await pixelsOf(page, await canvas.screenshot());
    // The page behind the canvas is dark; the grey model is not.
    let drawn = 0;
    let red = 0;
    let mask = '';
    for (let at = 0; at < pixels.length; at += 4) {
      const [r, g, b] = [pixels[at], pixels[at + 1], pixels[at + 2]];
      const lit = r + g + b > 180;
      if ((at / 4) % 4 === 0) mask += lit ? '1' : '0';
      if (!lit) continue;
      drawn++;
      red += r - (g + b) / 2;
    }
    return { drawn: drawn / (pixels.length / 4), red: red / Math.max(drawn, 1), mask };
  }

  it('shows the player in software WebGL, turns on a drag and flinches red on a click', async () => {
    const grey = plain(128, 128, 128);
    const page = await openSkins(signedIn({ restore_session: { value: { ...player, skin: { url: grey, model: 'classic' }, capes: [] } } }), {
      reducedMotion: 'reduce',
    });
    const canvas = page.locator('.skins-stage canvas[aria-label="Aperçu 3D de ton skin"]');
    await canvas.waitFor();
    assert.equal(await canvas.evaluate((c) => getComputedStyle(c).cursor), 'grab');
    let still = await picture(page);
    // Software WebGL draws its first frame when it can: look again until it has, within a step's bound.
    for (const end = Date.now() + STEP_TIMEOUT_MS; still.drawn < 0.05 && Date.now() < end; ) {
      await page.waitForTimeout(100);
      still = await picture(page);
    }
    assert.ok(still.drawn > 0.05, `the model covers ${still.drawn}`);
    assert.ok(Math.abs(still.red) < 10, `redness at rest: ${still.red}`);

    // The page's clock stands still from here, so the tint is seen however slow the screenshots are.
    await page.clock.install();
    await page.clock.pauseAt(Date.now() + 1000);
    const box = await canvas.boundingBox();
    await page.mouse.click(box.x + box.width / 2, box.y + box.height * 0.45);
    await page.clock.runFor(50);
    const hit = await picture(page);
    assert.ok(hit.red > 30, `redness while hit: ${hit.red}`);
    await page.clock.runFor(500);
    const after = await picture(page);
    assert.ok(Math.abs(after.red) < 10, `redness after 500 ms: ${after.red}`);

    await page.mouse.move(box.x + box.width / 2, box.y + box.height / 2);
    await page.mouse.down();
    await page.mouse.move(box.x + box.width / 2 + 80, box.y + box.height / 2, { steps: 8 });
    await page.mouse.up();
    await page.clock.runFor(50);
    const turned = await picture(page);
    assert.ok(Math.abs(turned.red) < 10, `a drag is not a hit: ${turned.red}`);
    const changed = [...turned.mask].filter((bit, at) => bit !== still.mask[at]).length / still.mask.length;
    assert.ok(changed > 0.01, `the drag turned it: ${changed} of the picture changed`);
    await screenshot(page, 'skins-preview-3d');
    assert.deepEqual(page.errors, []);
    await page.context().close();
  });

  it('an empty texture is an empty box of the preview size without a canvas', async () => {
    const page = await openSkins(
      signedIn({ restore_session: { value: { ...player, skin: null } }, list_skins: { value: { library: [], defaults: [] } } }),
    );
    const box = page.locator('.skins-stage .skin-preview-3d');
    await box.waitFor();
    assert.equal(await box.evaluate((b) => b.tagName), 'DIV');
    assert.deepEqual(await box.evaluate((b) => [b.offsetWidth, b.offsetHeight]), [230, 360]);
    assert.equal(await page.getByRole('region', { name: 'Skins par défaut' }).count(), 0);
    await page.context().close();
  });
});

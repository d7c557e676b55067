// The flat drawings of a real skin texture (faces, hat layer, front view), read back pixel by pixel.
import assert from 'node:assert/strict';
import { writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, describe, it } from 'node:test';
import { animationsDone, artifacts, launch, openPage, pixelAt, pixelsOf, screenshot, storedWith } from './harness.mjs';
import { REAL_SKIN, REAL_SKIN_PNG, flatFrontCells, nearestFace } from './realSkin.mjs';

let chromium;
before(async () => {
  chromium = await launch();
  writeFileSync(join(artifacts, 'real-skin-texture.png'), REAL_SKIN_PNG);
});
after(async () => {
  await chromium?.close();
});

const player = { uuid: 'uuid-Steve', name: 'Steve', skin: { url: REAL_SKIN, model: 'classic' }, capes: [] };
const entry = (id, name, model) => ({ id, name, model, texture: REAL_SKIN });
const scenario = {
  restore_session: { value: player },
  get_stored: { value: storedWith(['Steve'], 'Steve', true, { skins: { Steve: REAL_SKIN } }) },
  list_skins: {
    value: { library: [entry('a'.repeat(40), 'Classique', 'classic'), entry('b'.repeat(40), 'Fin', 'slim')], defaults: [entry('default-alex', 'Alex', 'slim')] },
  },
};

/** The face each cell of a face-sized grid shows; a colour that is no face's reads as its value. */
const faceOf = (rgb) => {
  const nearest = nearestFace(rgb);
  return nearest.distance < 9 ? nearest.name : `rgb(${rgb})`;
};
const named = (rows) => rows.map((row) => row.map((rgb) => (rgb ? faceOf(rgb) : null)));

/**
 * An account head: 8 × 8 texels, cut from a screenshot of the element, each read a little inside
 * its centre towards the middle of the head, clear of the rounded corners.
 */
async function headCells(page, head) {
  const box = await head.boundingBox();
  const picture = await pixelsOf(page, await head.screenshot());
  const texel = box.width / 8;
  const at = (n) => (n + 0.5 + (n < 4 ? 0.25 : -0.25)) * texel;
  return named(Array.from({ length: 8 }, (_, y) => Array.from({ length: 8 }, (_, x) => pixelAt(picture, at(x), at(y)))));
}

/** A flat front view: the 16 × 32 cells read from its canvas, null where it is clear. */
function canvasCells(canvas) {
  return canvas.evaluate((c) => {
    const { data } = c.getContext('2d').getImageData(0, 0, c.width, c.height);
    const scale = c.width / 16;
    return Array.from({ length: 32 }, (_, gy) =>
      Array.from({ length: 16 }, (_, gx) => {
        const at = 4 * ((gy * scale + Math.floor(scale / 2)) * c.width + gx * scale + Math.floor(scale / 2));
        return data[at + 3] === 0 ? null : [data[at], data[at + 1], data[at + 2]];
      }),
    );
  });
}

const HEAD = Array.from({ length: 8 }, (_, y) => Array(8).fill(y < 2 ? 'hat front' : 'head front'));
const drawn = (canvas) => canvas.evaluate((c) => new Promise((resolve) => {
  const check = () => (c.getContext('2d').getImageData(c.width / 2, 1, 1, 1).data[3] > 0 ? resolve() : setTimeout(check, 20));
  check();
}));

describe('flat drawings of a real skin', () => {
  it('account heads show the face under the hat layer, in the title bar, the menu and the settings', async () => {
    const page = await openPage(chromium.browser, scenario);
    const trigger = page.locator('.account-trigger .account-head');
    await trigger.waitFor();
    await page.evaluate(() => document.fonts.ready);
    assert.deepEqual(await headCells(page, trigger), HEAD, 'title bar');
    await page.getByTitle('Comptes').click();
    const menuHead = page.locator('[data-slot="popover-content"] .account-head').first();
    await menuHead.waitFor();
    await animationsDone(page); // the panel's opening zoom
    assert.deepEqual(await headCells(page, menuHead), HEAD, 'account menu');
    await page.keyboard.press('Escape');
    await page.getByRole('button', { name: 'Paramètres' }).click();
    const settingsHead = page.locator('.tab-content .account-head').first();
    await settingsHead.waitFor();
    assert.deepEqual(await headCells(page, settingsHead), HEAD, 'settings');
    await page.context().close();
  });

  it('the front view takes every face from its place, arms classic or slim, the outer layer on top', async () => {
    const page = await openPage(chromium.browser, scenario);
    await page.getByRole('button', { name: 'Skins', exact: true }).click();
    await page.getByRole('heading', { name: 'Mes skins' }).waitFor();
    for (const [name, armWidth] of [['Classique', 4], ['Fin', 3]]) {
      const canvas = page.locator('.skin-tile', { has: page.getByRole('button', { name, exact: true }) }).locator('canvas');
      await drawn(canvas);
      assert.deepEqual(named(await canvasCells(canvas)), flatFrontCells(armWidth), name);
    }
    await page.getByRole('button', { name: 'Alex', exact: true }).click();
    const dialogCanvas = page.getByRole('dialog').locator('canvas');
    await drawn(dialogCanvas);
    assert.deepEqual(named(await canvasCells(dialogCanvas)), flatFrontCells(3), 'wear dialog');
    await screenshot(page, 'real-skin-wear-dialog');
    await page.context().close();
  });
});

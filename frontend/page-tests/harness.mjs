// Starts Debian's Chromium through playwright-core and serves the fake-bridge build of the page
// from memory under a made-up origin, so nothing listens on a port and nothing leaves the machine.
import { mkdirSync, readFileSync } from 'node:fs';
import { extname, join, normalize } from 'node:path';
import { chromium } from 'playwright-core';

const here = new URL('.', import.meta.url).pathname;
export const pageRoot = process.env.DAREDOVE_PAGE_TEST_DIST ?? join(here, '..', 'page-test-dist');
export const artifacts = process.env.DAREDOVE_ARTIFACTS ?? join(here, '..', '..', 'test-artifacts', 'frontend');
const ORIGIN = 'http://daredove.test';
export const STEP_TIMEOUT_MS = 120_000;
const TYPES = {
  '.html': 'text/html',
  '.js': 'text/javascript',
  '.css': 'text/css',
  '.woff2': 'font/woff2',
  '.woff': 'font/woff',
  '.webp': 'image/webp',
};

// playwright-core gives every launch a fresh, temporary profile of its own.
export async function launch() {
  const browser = await chromium.launch({
    executablePath: process.env.CHROMIUM ?? '/usr/bin/chromium',
    args: [
      '--headless',
      '--no-sandbox',
      '--disable-gpu',
      '--disable-quic',
      '--disable-background-networking',
      '--disable-component-update',
      '--disable-sync',
      '--no-first-run',
    ],
  });
  mkdirSync(artifacts, { recursive: true });
  return {
    browser,
    async close() {
      await browser.close();
    },
  };
}

/**
 * Opens the page at 1100 × 680 (or `options.viewport`) with the given scripted answers. The
 * launcher's zoom is its web view's: a window `w` × `h` at zoom `z` is a page of `w / z` × `h / z`
 * CSS pixels drawn `z` device pixels per CSS pixel (`options.zoom`). With `options.stoppedClock`
 * the page's clock stands still from its first script on.
 */
export async function openPage(browser, scenario, options = {}) {
  const zoom = options.zoom ?? 1;
  const { width, height } = options.viewport ?? { width: 1100, height: 680 };
  const context = await browser.newContext({
    viewport: { width: Math.round(width / zoom), height: Math.round(height / zoom) },
    deviceScaleFactor: zoom,
    reducedMotion: options.reducedMotion ?? 'no-preference',
    colorScheme: options.colorScheme ?? 'dark',
  });
  await context.route('**/*', (route) => {
    const url = new URL(route.request().url());
    if (url.origin !== ORIGIN) return route.abort();
    const path = url.pathname === '/' ? '/index.html' : url.pathname;
    const file = normalize(join(pageRoot, path));
    if (!file.startsWith(pageRoot)) return route.abort();
    try {
      return route.fulfill({ body: readFileSync(file), contentType: TYPES[extname(file)] ?? 'application/octet-stream' });
    } catch {
      return route.fulfill({ status: 404, body: '' });
    }
  });
  // Every wait of a step (a locator, a function, a navigation) may take this long: generous, so
  // that a loaded machine only makes the tests slower.
  context.setDefaultTimeout(STEP_TIMEOUT_MS);
  const page = await context.newPage();
  const errors = [];
  page.on('pageerror', (error) => errors.push(error));
  await page.addInitScript((s) => {
    window.pageScenario = s;
  }, scenario);
  // A page whose timers would turn something over while a busy machine runs the test's steps
  // starts with its clock stopped (`page.clock.runFor` moves it on).
  if (options.stoppedClock) await stopClock(page);
  await page.goto(`${ORIGIN}/`);
  page.errors = errors;
  return page;
}

/** The pixels of a PNG (a screenshot), decoded by the page: { width, height, data } with RGBA bytes. */
export function pixelsOf(page, png) {
  return page.evaluate(async (base64) => {
    const image = new Image();
    image.src = `data:image/png;base64,${base64}`;
    await image.decode();
    const scratch = document.createElement('canvas');
    scratch.width = image.width;
    scratch.height = image.height;
    const context = scratch.getContext('2d');
    context.drawImage(image, 0, 0);
    const { data } = context.getImageData(0, 0, image.width, image.height);
    return { width: image.width, height: image.height, data: [...data] };
  }, png.toString('base64'));
}

/** The [r, g, b] of one pixel of `pixelsOf`'s answer. */
export function pixelAt({ width, data }, x, y) {
  const at = 4 * (Math.floor(y) * width + Math.floor(x));
  return data.slice(at, at + 3);
}

/** The contrast ratio of two sRGB colours, from 1 to 21. */
export function contrast(a, b) {
  const luminance = (rgb) => {
    const [r, g, b] = rgb.map((v) => {
      const c = v / 255;
      return c <= 0.04045 ? c / 12.92 : ((c + 0.055) / 1.055) ** 2.4;
    });
    return 0.2126 * r + 0.7152 * g + 0.0722 * b;
  };
  const [high, low] = [luminance(a), luminance(b)].sort((x, y) => y - x);
  return (high + 0.05) / (low + 0.05);
}

export async function screenshot(page, name) {
  await page.evaluate(() => document.fonts.ready);
  await page.screenshot({ path: join(artifacts, `${name}.png`) });
}

/** Resolves once every finite animation and transition of the page has run to its end. */
export function animationsDone(page) {
  return page.evaluate(() =>
    Promise.all(
      document
        .getAnimations()
        .filter((animation) => animation.effect?.getComputedTiming().endTime !== Infinity)
        .map((animation) => animation.finished.catch(() => {})),
    ),
  );
}

/** The page's time between two votes in the ticker. */
export const VOTE_TURN_MS = 4_000;

/** The page's pause after the last change of a setting before it saves them. */
export const SETTINGS_SAVE_DELAY_MS = 300;

/**
 * Stops the page's clock: steps that are far apart in real time on a busy machine happen at one
 * instant for the page, whose timers then run only on `page.clock.runFor`.
 */
export async function stopClock(page) {
  await page.clock.install();
  await page.clock.pauseAt(Date.now() + 1000);
}

/**
 * Moves a stopped clock on in small steps until `locator` is visible, so that the page's timers
 * fire in their order however long each real step takes; gives up after STEP_TIMEOUT_MS.
 */
export async function runClockUntilVisible(page, locator, stepMs = 50) {
  const end = Date.now() + STEP_TIMEOUT_MS;
  while (!(await locator.isVisible())) {
    if (Date.now() > end) throw new Error(`not visible on the page's clock: ${locator}`);
    await page.clock.runFor(stepMs);
  }
}

/** The commands the page has sent, with their arguments. */
export function calls(page, command) {
  return page.evaluate((c) => window.fakeBridge.callsOf(c).map((call) => call.args), command);
}

export function waitForCall(page, command, count = 1) {
  return page.waitForFunction(([c, n]) => window.fakeBridge.callsOf(c).length >= n, [command, count]);
}

export const settings = JSON.parse(readFileSync(join(here, '..', 'test-support', 'settings.json'), 'utf8'));

export function storedWith(names, active, onboarded = true, overrides = {}) {
  return {
    settings: { ...settings, ...(overrides.settings ?? {}) },
    accounts: names.map((name) => ({ uuid: `uuid-${name}`, name, skinUrl: overrides.skins?.[name] ?? null })),
    activeAccount: active ? `uuid-${active}` : null,
    onboarded,
    disabledPersonalMods: [],
    recentServers: [],
  };
}

export const profileOf = (name) => ({ uuid: `uuid-${name}`, name, skin: null, capes: [] });

const fixture = (name) => JSON.parse(readFileSync(join(here, '..', 'test-support', name), 'utf8'));
const baseCatalogue = fixture('catalogue.json');
const baseMod = fixture('catalogue-mod.json');

/** A catalogue for Minecraft 1.21.4 with the Lobby mode and no mod, unless given. */
export function catalogueWith(over = {}) {
  return { ...baseCatalogue, modes: [{ id: 'lobby', name: 'Lobby', image: null }], ...over };
}

/** A catalogue mod: available, not shown by default, with a short description. */
export function catalogueMod(id, name, category, over = {}) {
  return { ...baseMod, id, name, description: `${name} : une description courte.`, category, ...over };
}

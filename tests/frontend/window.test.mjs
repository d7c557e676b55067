// The built page in the real program's window: a private X server and session bus, temporary
// HOME and XDG folders, the launcher started as a player would, and screenshots of its window.
// What the launcher printed and how it ended are shown when the test fails.
import assert from 'node:assert/strict';
import { execFileSync, spawn } from 'node:child_process';
import { closeSync, mkdirSync, mkdtempSync, openSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, before, it } from 'node:test';

const exe = process.env.DAREDOVE_EXE;
const artifacts = process.env.DAREDOVE_ARTIFACTS;
const TITLE_BAR = [0x10, 0x0e, 0x0b];
// Cards (the onboarding panel, or the notice of a failed start) appear only once the back end has answered.
const CARD = [0x1c, 0x19, 0x14];

let temp;
let display;
let xvfb;
let bus;
let app;
let appLog;
// How the launcher ended, once it has.
let appEnd = null;

function startDisplay() {
  return new Promise((resolve, reject) => {
    xvfb = spawn('Xvfb', ['-displayfd', '3', '-screen', '0', '1920x1080x24', '-nolisten', 'tcp'], {
      stdio: ['ignore', 'ignore', 'ignore', 'pipe'],
    });
    let text = '';
    xvfb.stdio[3].on('data', (chunk) => {
      text += chunk;
      if (text.includes('\n')) resolve(`:${text.trim()}`);
    });
    xvfb.on('exit', () => reject(new Error('Xvfb ended before giving its display')));
  });
}

/** Starts the session bus and gives its address. */
function startBus() {
  return new Promise((resolve, reject) => {
    bus = spawn('dbus-daemon', ['--session', '--nofork', '--nopidfile', '--print-address=3'], {
      stdio: ['ignore', 'ignore', 'ignore', 'pipe'],
    });
    let text = '';
    bus.stdio[3].on('data', (chunk) => {
      text += chunk;
      if (text.includes('\n')) resolve(text.trim());
    });
    bus.on('exit', () => reject(new Error('the session bus ended before giving its address')));
  });
}

/** The launcher's end and the end of what it printed, for a failure's message. */
function launcherAccount() {
  let printed = '';
  try {
    printed = readFileSync(appLog, 'utf8');
  } catch {
    printed = '(no output file)';
  }
  if (printed.length > 65536) printed = `[...]${printed.slice(-65536)}`;
  const end = !appEnd
    ? 'still running'
    : appEnd.signal
      ? `killed by signal ${appEnd.signal}`
      : `exited with code ${appEnd.code}`;
  return `--- the launcher: ${end}\n${printed}`;
}

/** Runs a test's body; a failure carries what the launcher printed and how it ended. */
async function withLauncherAccount(body) {
  try {
    await body();
  } catch (error) {
    error.message = `${error.message}\n${launcherAccount()}`;
    throw error;
  }
}

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// Generous: a loaded machine only makes the test slower.
async function waitFor(what, probe, ms = 120_000) {
  const end = Date.now() + ms;
  for (;;) {
    const value = probe();
    if (value) return value;
    if (Date.now() > end) throw new Error(`gave up waiting for ${what}`);
    await sleep(200);
  }
}

/** The launcher window at its size, with its place on the screen. */
function findWindow() {
  let tree;
  try {
    tree = execFileSync('xwininfo', ['-display', display, '-root', '-tree'], { encoding: 'utf8', stdio: 'pipe' });
  } catch {
    // A window that goes away while the tree is walked makes xwininfo fail: look again.
    return null;
  }
  const line = tree.split('\n').find((l) => l.includes('"Brisel Daredove"') && / 1100x680\+/.test(l));
  const match = line?.match(/ 1100x680\+-?\d+\+-?\d+\s+\+(-?\d+)\+(-?\d+)/);
  return match ? { x: Number(match[1]), y: Number(match[2]) } : null;
}

/** The window's pixels as RGB bytes, and its screenshot saved under `name`. */
function capture(window, name) {
  const screen = join(temp, 'screen.png');
  const file = join(temp, `${name}.png`);
  execFileSync('import', ['-display', display, '-window', 'root', screen]);
  execFileSync('convert', [screen, '-crop', `1100x680+${window.x}+${window.y}`, '+repage', file]);
  if (artifacts) {
    mkdirSync(artifacts, { recursive: true });
    execFileSync('cp', [file, join(artifacts, `${name}.png`)]);
  }
  return execFileSync('convert', [file, '-depth', '8', 'rgb:-'], { maxBuffer: 16 << 20 });
}

function share(pixels, colour, fromRow, toRow) {
  let hits = 0;
  for (let row = fromRow; row < toRow; row++) {
    for (let col = 0; col < 1100; col++) {
      const i = (row * 1100 + col) * 3;
      if (pixels[i] === colour[0] && pixels[i + 1] === colour[1] && pixels[i + 2] === colour[2]) hits++;
    }
  }
  return hits / ((toRow - fromRow) * 1100);
}

function distinctColours(pixels) {
  const seen = new Set();
  for (let i = 0; i < pixels.length; i += 3) seen.add((pixels[i] << 16) | (pixels[i + 1] << 8) | pixels[i + 2]);
  return seen.size;
}

before(async () => {
  temp = mkdtempSync(join(tmpdir(), 'daredove-window-'));
  const runtime = join(temp, 'run');
  mkdirSync(runtime, { mode: 0o700 });
  display = await startDisplay();
  const address = await startBus();
  mkdirSync(join(temp, 'home'));
  appLog = join(temp, 'launcher.log');
  const log = openSync(appLog, 'a');
  // Its own process group with its web processes, so that all of them end together.
  app = spawn(exe, [], {
    detached: true,
    stdio: ['ignore', log, log],
    env: {
      PATH: process.env.PATH,
      HOME: join(temp, 'home'),
      XDG_RUNTIME_DIR: runtime,
      XDG_CONFIG_HOME: join(temp, 'config'),
      XDG_DATA_HOME: join(temp, 'data'),
      XDG_CACHE_HOME: join(temp, 'cache'),
      DISPLAY: display,
      DBUS_SESSION_BUS_ADDRESS: address,
      NO_AT_BRIDGE: '1',
      GDK_BACKEND: 'x11',
      // The catalogue comes from an empty local folder: no look-up of the content server.
      BRISEL_MANIFEST_DIR: join(temp, 'catalogue'),
      // The page's site feed goes to a closed loopback port, never to the web site.
      BRISEL_SITE_URL: 'http://127.0.0.1:9',
    },
  });
  closeSync(log);
  app.on('exit', (code, signal) => {
    appEnd = { code, signal };
  });
});

/** Ends a process group and waits until none of it is left (SIGKILL if it outstays 30 s). */
async function endGroup(pgid) {
  const signal = (name) => {
    try {
      process.kill(-pgid, name);
      return true;
    } catch {
      return false;
    }
  };
  if (!signal('SIGTERM')) return;
  try {
    await waitFor('the launcher to end', () => !signal(0), 30_000);
  } catch {
    signal('SIGKILL');
    await waitFor('the launcher to end after SIGKILL', () => !signal(0));
  }
}

after(async () => {
  // The launcher and its web processes share one process group.
  if (app?.pid) await endGroup(app.pid);
  for (const server of [bus, xvfb]) {
    if (server?.pid && server.exitCode === null && server.signalCode === null) {
      const gone = new Promise((resolve) => server.once('exit', resolve));
      server.kill('SIGTERM');
      await gone;
    }
  }
  if (temp) rmSync(temp, { recursive: true, force: true });
});

it('the built page draws in the launcher window and shows what the back end answered', () => withLauncherAccount(async () => {
  let window = await waitFor('the launcher window', () => {
    if (appEnd) throw new Error('the launcher ended before its window appeared');
    return findWindow();
  });
  let pixels;
  await waitFor('the page to draw its title bar', () => {
    window = findWindow() ?? window;
    pixels = capture(window, 'window');
    return share(pixels, TITLE_BAR, 2, 50) > 0.8 && share(pixels, CARD, 52, 680) > 0.01;
  });
  // Let the fonts and the first answers arrive, then keep the picture.
  await sleep(1500);
  pixels = capture(window, 'window');
  assert.ok(share(pixels, TITLE_BAR, 2, 50) > 0.8, 'no title bar across the top of the window');
  assert.ok(share(pixels, CARD, 52, 680) > 0.01, 'the page never showed an answer of the back end');
  assert.ok(distinctColours(pixels) > 50, 'blank window');
}));

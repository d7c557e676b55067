// The console page benchmark's driver, run at the start of the document by page_console.c.
// The launcher's page (over the fake bridge) opens the Console tab on a console of 10,000
// entries, then takes polls of 100 new entries each; the peer, a blank document, shows the same
// lines as plain elements in a scrolling box and adds and drops the same 100 at each poll (the
// engine's own cost of a log held whole in the document). Each measure runs from the action
// (the click, the poll's answer) until the newest line is in view with the document laid out:
// "open <ms>", then "poll <ms>" for each poll, then "done". `window.benchScenario` (the answers
// of the page's first screen) is set before this script by run.sh.
(() => {
  const POLLS = 20;
  const PER_POLL = 100;
  const FULL = 10_000;
  const post = (text) => window.webkit.messageHandlers.bench.postMessage(String(text));
  const now = () => performance.now();
  // A task after every pending one, without the clamp of nested timers.
  const channel = new MessageChannel();
  const queued = [];
  channel.port1.onmessage = () => queued.shift()?.();
  const nextTask = () => new Promise((resolve) => (queued.push(resolve), channel.port2.postMessage(0)));
  const delay = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

  const THREADS = ['Render thread', 'Server thread', 'Worker-Main-3', 'IO-Worker-14'];
  const LOGGERS = ['net.minecraft.client.Minecraft', 'net.fabricmc.loader.impl.FabricLoaderImpl', 'com.mojang.blaze3d.platform.GLX'];
  const MESSAGES = [
    'Loaded 1284 recipes',
    'Reloading ResourceManager: vanilla, fabric, Moonlight Mods Dynamic Assets',
    '[CHAT] <Steve> on se retrouve au spawn ? "la base" est à 200 blocs à l\'est',
    "Can't keep up! Is the server overloaded? Running 2043ms or 40 ticks behind",
    'Created: 1024x512x4 minecraft:textures/atlas/blocks.png-atlas',
  ];
  const TRACE = ['java.lang.IllegalStateException: Lock is no longer valid']
    .concat(Array.from({ length: 20 }, (_, i) => `\tat net.minecraft.world.level.chunk.ChunkAccess.method_${i}(ChunkAccess.java:${100 + i})`))
    .join('\n');
  const entry = (id) => ({
    id,
    time: 1_700_000_000_000 + id * 40,
    level: id % 31 === 0 ? 'warn' : id % 97 === 0 ? 'error' : 'info',
    thread: THREADS[id % THREADS.length],
    logger: LOGGERS[id % LOGGERS.length],
    message: `${MESSAGES[id % MESSAGES.length]} #${id}`,
    throwable: id % 100 === 0 ? TRACE : null,
  });
  const lines = Array.from({ length: FULL }, (_, i) => entry(i + 1));
  const addLines = () => {
    const from = lines.length + 1;
    for (let i = 0; i < PER_POLL; i++) lines.push(entry(from + i));
  };
  const lastMessage = () => lines.at(-1).message;

  /** Whether the element holding `text` is in `box`'s view, the document laid out first. */
  const shownIn = (box, text) => {
    const found = (box?.querySelector('.console-lines') ?? box)?.lastElementChild;
    if (!found || !found.textContent.includes(text)) return false;
    const [outer, inner] = [box.getBoundingClientRect(), found.getBoundingClientRect()];
    return inner.top >= outer.top - 1 && inner.bottom <= outer.bottom + 1;
  };
  const until = async (probe) => {
    for (;;) {
      await nextTask();
      if (probe()) return now();
    }
  };

  async function launcher() {
    let answered = null;
    let answeredAt = 0;
    const waitFor = async (probe) => {
      while (!probe()) await delay(20);
    };
    await waitFor(() => window.fakeBridge && document.querySelector('.play-button'));
    await delay(500);
    window.fakeBridge.answer('game_console', ({ after }) => {
      const entries = lines.slice(Math.max(0, after - lines[0].id + 1));
      if (entries.length > 0 && answered) {
        answeredAt = now();
        answered();
        answered = null;
      }
      return { session: 1, running: true, entries };
    });
    const log = () => document.querySelector('[role="log"]');
    const start = now();
    [...document.querySelectorAll('nav button')].find((b) => b.textContent.trim() === 'Console').click();
    post(`open ${(await until(() => shownIn(log(), lastMessage()))) - start}`);
    await delay(1000);
    for (let poll = 0; poll < POLLS; poll++) {
      const next = new Promise((resolve) => (answered = resolve));
      addLines();
      await next;
      post(`poll ${(await until(() => shownIn(log(), lastMessage()))) - answeredAt}`);
    }
  }

  function lineElement(e) {
    const line = document.createElement('div');
    line.className = 'console-line';
    const prefix = document.createElement('span');
    prefix.textContent = `[${new Date(e.time).toLocaleTimeString('fr-FR')}] [${e.thread}/${e.level.toUpperCase()}] (${e.logger}) `;
    line.append(prefix, e.message);
    if (e.throwable !== null) {
      const throwable = document.createElement('div');
      throwable.textContent = e.throwable;
      line.append(throwable);
    }
    return line;
  }

  async function peer() {
    await new Promise((resolve) => document.addEventListener('DOMContentLoaded', resolve));
    const box = document.createElement('div');
    box.style.cssText =
      'height: 600px; overflow-y: auto; padding: 12px; font: 11.5px/1.55 monospace; white-space: pre-wrap; color: #cfc8b8';
    document.body.append(box);
    await delay(500);
    const start = now();
    const all = document.createDocumentFragment();
    for (const e of lines) all.append(lineElement(e));
    box.append(all);
    box.scrollTop = box.scrollHeight;
    post(`open ${(await until(() => shownIn(box, lastMessage()))) - start}`);
    await delay(1000);
    for (let poll = 0; poll < POLLS; poll++) {
      await delay(500);
      addLines();
      const answeredAt = now();
      const more = document.createDocumentFragment();
      for (const e of lines.slice(-PER_POLL)) more.append(lineElement(e));
      box.append(more);
      for (let i = 0; i < PER_POLL; i++) box.firstElementChild.remove();
      box.scrollTop = box.scrollHeight;
      post(`poll ${(await until(() => shownIn(box, lastMessage()))) - answeredAt}`);
    }
  }

  if (location.pathname === '/peer.html') {
    void peer().then(() => post('done'));
  } else {
    window.pageScenario = window.benchScenario;
    void launcher().then(() => post('done'));
  }
})();

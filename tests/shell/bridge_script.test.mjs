// The page bridge script as the window injects it, in a context of its own with a fake message
// channel: what it asks the launcher for at the document's start, and which calls it answers
// with those answers.
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { test } from 'node:test';
import vm from 'node:vm';

const script = readFileSync(new URL('../../src/shell/page/bridge.js', import.meta.url), 'utf8');

/**
 * Runs the script in a document at `href` whose launcher answers each command with `answers[cmd]`
 * ({value} or {error}); gives the bridge and every message posted, in order.
 */
function documentAt(href, answers = {}) {
  const posted = [];
  const channel = {
    postMessage(text) {
      const { cmd } = JSON.parse(text);
      posted.push(text);
      const answer = answers[cmd] ?? { value: `${cmd} #${posted.filter((m) => m.includes(`"${cmd}"`)).length}` };
      const envelope = 'error' in answer ? { ok: false, error: answer.error } : { ok: true, value: answer.value };
      // The window answers through the text of an error.
      return Promise.reject(new Error(JSON.stringify(envelope)));
    },
  };
  const window = { location: { href }, webkit: { messageHandlers: { daredove: channel } }, addEventListener() {} };
  window.window = window;
  vm.runInNewContext(script, window);
  return {
    bridge: window.__DAREDOVE_BRIDGE__,
    get posted() {
      return posted.map((text) => JSON.parse(text));
    },
  };
}

test("the launcher's page asks for the store and the session as the document starts", () => {
  const { posted } = documentAt('daredove://localhost/index.html');
  assert.deepEqual(posted, [
    { cmd: 'get_stored', args: {} },
    { cmd: 'restore_session', args: {} },
  ]);
});

test("the page's first call of each without arguments gets that answer; later calls ask again", async () => {
  const page = documentAt('daredove://localhost/index.html');
  assert.equal(await page.bridge.invoke('get_stored', {}), 'get_stored #1');
  assert.equal(await page.bridge.invoke('restore_session'), 'restore_session #1');
  assert.equal(page.posted.length, 2, 'the first calls were asked again');

  assert.equal(await page.bridge.invoke('get_stored', {}), 'get_stored #2');
  assert.equal(page.posted.length, 3);
});

test('a first call with arguments is asked for on its own', async () => {
  const page = documentAt('daredove://localhost/index.html');
  await page.bridge.invoke('get_stored', { fresh: true });
  assert.deepEqual(page.posted.at(-1), { cmd: 'get_stored', args: { fresh: true } });
  // The answer asked for at the start is still the one of the first call without arguments.
  assert.equal(await page.bridge.invoke('get_stored'), 'get_stored #1');
});

test("a refusal of the start's question reaches the page's first call as a refusal", async () => {
  const page = documentAt('daredove://localhost/', { get_stored: { error: 'Erreur disque : disque plein' } });
  // Unanswered for a while: the refusal is held, never reported as unhandled.
  await new Promise((resolve) => setTimeout(resolve, 10));
  await assert.rejects(page.bridge.invoke('get_stored'), (error) => error === 'Erreur disque : disque plein');
});

test("a document that is not the launcher's page asks for nothing at its start", () => {
  for (const href of ['https://brisel.example/', 'daredove://localhost.example/', 'about:blank']) {
    assert.deepEqual(documentAt(href).posted, [], href);
  }
});

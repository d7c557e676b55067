import { describe, expect, it } from 'vitest';
import { fileNameHeader, makeDaredoveApi } from '../src/bridge/api';
import { listen } from '../src/bridge/events';
import { currentWindow } from '../src/bridge/window';
import { FakeBridge } from '../test-support/fakeBridge';

describe('command wrappers', () => {
  it('send the exact argument objects', async () => {
    const bridge = new FakeBridge();
    const api = makeDaredoveApi(bridge);
    await api.getStored();
    await api.useAccount('u1');
    await api.play();
    await api.play('skyblock');
    await api.playServer('mc.example.org');
    await api.gameConsole(0);
    await api.applySkin('data:image/png;base64,AA', 'slim', null);
    await api.searchModrinth('sodium', 20);
    expect(bridge.calls.map((c) => [c.command, c.args])).toEqual([
      ['get_stored', {}],
      ['use_account', { uuid: 'u1' }],
      ['play', { mode: null, server: null }],
      ['play', { mode: 'skyblock', server: null }],
      ['play', { mode: null, server: 'mc.example.org' }],
      ['game_console', { after: 0 }],
      ['apply_skin', { texture: 'data:image/png;base64,AA', model: 'slim', cape: null }],
      ['search_modrinth', { query: 'sodium', offset: 20 }],
    ]);
  });

  it('sends a skin as a JSON array of numbers, one per byte', async () => {
    const bridge = new FakeBridge();
    const bytes = new Uint8Array(4096).map((_, i) => i % 256);
    await makeDaredoveApi(bridge).addSkin(bytes, 'steve.png', 'classic');
    const args = bridge.calls[0].args as { bytes: unknown };
    expect(Array.isArray(args.bytes)).toBe(true);
    expect((args.bytes as number[]).length).toBe(4096);
    expect((args.bytes as number[])[255]).toBe(255);
  });

  it('sends a personal mod as a raw body with its percent-encoded name', async () => {
    const bridge = new FakeBridge();
    const file = { name: 'mon mod é.jar', arrayBuffer: async () => new Uint8Array([1, 2, 3]).buffer };
    await makeDaredoveApi(bridge).addPersonalMod(file);
    expect(bridge.calls[0].command).toBe('add_personal_mod');
    expect(bridge.calls[0].args).toEqual(new Uint8Array([1, 2, 3]));
    expect(bridge.calls[0].headers).toEqual({ 'x-filename': 'mon%20mod%20%C3%A9.jar' });
    expect(fileNameHeader("a-_.!~*'()b")).toBe("a-_.!~*'()b");
  });

  it('rejects with the French text unchanged', async () => {
    const bridge = new FakeBridge({
      use_account: () => {
        throw 'Ce compte doit se reconnecter.';
      },
    });
    await expect(makeDaredoveApi(bridge).useAccount('u')).rejects.toBe('Ce compte doit se reconnecter.');
  });
});

describe('events and window', () => {
  it('delivers payloads until unsubscribed, then forgets the handler and releases the listener', async () => {
    const bridge = new FakeBridge();
    const seen: unknown[] = [];
    const unlisten = await listen(bridge, 'game-exited', (m) => seen.push(m.payload));
    expect(bridge.calls[0].args).toMatchObject({ event: 'game-exited', target: { kind: 'Any' } });
    bridge.emit('game-exited', 1);
    bridge.emit('install-progress', { phase: 'java', done: 0, total: 1 });
    await unlisten();
    bridge.emit('game-exited', 2);
    expect(seen).toEqual([1]);
    expect(bridge.calls.at(-1)).toMatchObject({
      command: 'plugin:event|unlisten',
      args: { event: 'game-exited', eventId: expect.any(Number) },
    });
  });

  it('labels window calls with the page own window, resize events on a window target', async () => {
    const bridge = new FakeBridge({ 'plugin:window|is_maximized': () => true });
    const win = currentWindow(bridge);
    await win.minimize();
    await win.toggleMaximize();
    await win.close();
    expect(await win.isMaximized()).toBe(true);
    await win.onResized(() => {});
    expect(bridge.calls.map((c) => [c.command, c.args])).toEqual([
      ['plugin:window|minimize', { label: 'main' }],
      ['plugin:window|toggle_maximize', { label: 'main' }],
      ['plugin:window|close', { label: 'main' }],
      ['plugin:window|is_maximized', { label: 'main' }],
      ['plugin:event|listen', expect.objectContaining({ target: { kind: 'Window', label: 'main' } })],
    ]);
  });
});

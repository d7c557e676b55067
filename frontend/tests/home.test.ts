import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { systemClock } from '../src/logic/clock';
import { createPage, startPage, type Page } from '../src/app/page';
import { FakeBridge } from '../test-support/fakeBridge';
import { consoleEntries, profile, stored, withAccounts } from '../test-support/fixtures';

function bootPage(bridge: FakeBridge): { page: Page; done: Promise<void> } {
  const page = createPage(bridge, systemClock, () => {});
  return { page, done: startPage(page) };
}

const flush = () => vi.advanceTimersByTimeAsync(0);

beforeEach(() => {
  vi.useFakeTimers();
});
afterEach(() => {
  vi.useRealTimers();
});

describe('game-exited', () => {
  const entries = consoleEntries(1, 45).map((e) => ({ ...e, message: `ligne ${e.id}` }));

  it.each([
    { code: 0 },
    { code: 1 },
    { code: null },
  ])('exit code $code', async ({ code }) => {
    const bridge = new FakeBridge({
      get_stored: () => withAccounts(['Steve'], 'Steve'),
      restore_session: () => profile('Steve'),
      game_console: () => ({ session: 1, running: false, entries }),
    });
    const { page, done } = bootPage(bridge);
    await done;
    await page.home.play({});
    expect(page.home.state.play).toEqual({ kind: 'running' });
    const readsBefore = bridge.callsOf('get_stored').length;
    bridge.emit('game-exited', code);
    await flush();
    expect(page.home.state.play).toEqual({ kind: 'ready' });
    expect(bridge.callsOf('get_stored')).toHaveLength(readsBefore + 1);
    if (code === 0) {
      expect(page.home.state.crash).toBeNull();
      expect(bridge.callsOf('game_console')).toHaveLength(0);
    } else {
      expect(bridge.callsOf('game_console').map((c) => c.args)).toEqual([{ after: 0 }]);
      const log = entries.slice(-40).map((e) => e.message).join('\n');
      expect(page.home.state.crash).toEqual({ code, log });
    }
  });

  it('leaves a start answered after its game ended ready, not running', async () => {
    const bridge = new FakeBridge({ get_stored: () => stored() }).hold('play');
    const { page, done } = bootPage(bridge);
    await done;
    const started = page.home.play({ mode: 'skyblock' });
    expect(page.home.state.play).toEqual({ kind: 'installing' });
    bridge.emit('install-progress', { phase: 'java', done: 0, total: 3 });
    expect(page.home.state.play).toEqual({ kind: 'installing', progress: { phase: 'java', done: 0, total: 3 } });
    bridge.emit('game-exited', 0);
    bridge.settle('play', { value: null });
    await started;
    expect(page.home.state.play).toEqual({ kind: 'ready' });
    expect(bridge.callsOf('play')[0].args).toEqual({ mode: 'skyblock', server: null });
  });
});


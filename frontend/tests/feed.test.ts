import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { Manifest, ServerStatus, SiteFeed } from '../src/bridge/records';
import { systemClock } from '../src/logic/clock';
import { StateHolder } from '../src/logic/holder';
import type { ShellController, ShellDeps } from '../src/logic/shell';
import { initialState, type ShellState } from '../src/logic/state';
import { playerHeadUrl } from '../src/logic/webAddresses';
import { newsDate } from '../src/screens/home/homeModel';
import { OnlineController } from '../src/screens/online/OnlineController';
import { isNetworkAddress, failedFeed,
  mergeFeed, modeLiveState, pickOtherServers } from '../src/screens/shared/feedModel';
import { VoteRotation } from '../src/screens/online/voteRotation';
import { stored } from '../test-support/fixtures';

const flush = () => vi.advanceTimersByTimeAsync(0);

function catalogue(host: string, modeHosts: (string | undefined)[] = []): Manifest {
  return {
    schema: 1,
    serial: 1,
    minDaredoveVersion: '0.3.0',
    minecraft: { version: '1.21' },
    fabric: { loader: '0.16' },
    server: { host },
    modes: modeHosts.map((modeHost, i) => ({ id: `m${i}`, name: `M${i}`, image: null, host: modeHost })),
    mods: [],
  };
}

const up = (players: number | null = 7, favicon: string | null = null): ServerStatus => ({
  online: true,
  players,
  max: 20,
  favicon,
});
const offline: ServerStatus = { online: false, players: null, max: null, favicon: null };

/** Answers scripted per call; a call left pending answers when the test settles it. */
class Script {
  feedCalls = 0;
  statusCalls: string[] = [];
  feedAnswers: (() => Promise<SiteFeed>)[] = [];
  status: (host: string) => Promise<ServerStatus> = () => Promise.resolve(up());
  api = {
    siteFeed: () => {
      this.feedCalls++;
      return (this.feedAnswers.shift() ?? (() => Promise.reject('hors ligne')))();
    },
    serverStatus: (host: string) => {
      this.statusCalls.push(host);
      return this.status(host);
    },
  };
}

function deferred<T>() {
  let resolve!: (value: T) => void;
  let reject!: (error: unknown) => void;
  const promise = new Promise<T>((ok, fail) => {
    resolve = ok;
    reject = fail;
  });
  return { promise, resolve, reject };
}

/** The root controller's state as the online controller watches it. */
class FakeShell extends StateHolder<ShellState> {
  constructor() {
    super(initialState);
  }
  change(patch: Partial<ShellState>): void {
    this.set(patch);
  }
}

function online(script: Script, shell = new FakeShell()) {
  const deps = { api: script.api, clock: systemClock } as unknown as ShellDeps;
  const controller = new OnlineController({ deps, shell: shell as unknown as ShellController });
  return { controller, shell };
}

beforeEach(() => vi.useFakeTimers());
afterEach(() => vi.useRealTimers());

describe('site feed polling', () => {
  it('asks at start and every 60 s, whether or not the last call answered, keeping parts that come back null', async () => {
    const script = new Script();
    const never = deferred<SiteFeed>();
    const news = [{ title: 'A', excerpt: 'a', image: null, url: 'https://a', publishedAt: '2026-03-03' }];
    script.feedAnswers.push(
      () => Promise.resolve({ news, modes: null, votes: [] }),
      () => never.promise,
      () => Promise.resolve({ news: null, modes: [{ id: 'm', online: true, players: 3 }], votes: null }),
    );
    const { controller: feed } = online(script);
    feed.start();
    feed.start();
    await flush();
    expect(script.feedCalls).toBe(1);
    // The modes' counts did not come: they are unavailable, the news are there.
    expect(feed.state.feed).toEqual({ news, modes: null, votes: [], unavailable: { news: false, modes: true } });

    await vi.advanceTimersByTimeAsync(59_999);
    expect(script.feedCalls).toBe(1);
    await vi.advanceTimersByTimeAsync(1);
    expect(script.feedCalls).toBe(2);  // pending for ever
    await vi.advanceTimersByTimeAsync(60_000);
    expect(script.feedCalls).toBe(3);
    expect(feed.state.feed).toEqual({
      news,
      modes: [{ id: 'm', online: true, players: 3 }],
      votes: [],
      unavailable: { news: false, modes: false },
    });
    await vi.advanceTimersByTimeAsync(60_000);  // rejected: what the page had stays
    expect(script.feedCalls).toBe(4);
    expect(feed.state.feed.news).toBe(news);
    expect(feed.state.feed.unavailable).toEqual({ news: false, modes: false });
    feed.stop();
    await vi.advanceTimersByTimeAsync(120_000);
    expect(script.feedCalls).toBe(4);
  });

  it('merges part by part', () => {
    const before = { news: [], modes: null, votes: [{ player: 'x', votedAt: '' }] };
    expect(mergeFeed(before, { news: null, modes: null, votes: [] })).toEqual({
      news: [],
      modes: null,
      votes: [],
      unavailable: { news: false, modes: true },
    });
    expect(failedFeed({ news: null, modes: [], votes: null })).toEqual({ news: null, modes: [], votes: null, unavailable: { news: true, modes: false } });
  });
});

describe('main server status polling', () => {
  it('waits 60 s after online, 8 s after offline or a failure, never overlapping', async () => {
    const script = new Script();
    const answers: (() => Promise<ServerStatus>)[] = [
      () => Promise.resolve(up(null)),
      () => Promise.resolve(offline),
      () => Promise.reject('perdu'),
    ];
    script.status = () => (answers.shift() ?? (() => Promise.resolve(up())))();
    const { controller: feed, shell } = online(script);
    feed.start();
    shell.change({ catalogue: catalogue('play.brisel.fr') });
    await flush();
    expect(feed.state.server).toEqual({ online: true, players: null });
    await vi.advanceTimersByTimeAsync(59_999);
    expect(script.statusCalls).toHaveLength(1);
    await vi.advanceTimersByTimeAsync(1);
    expect(feed.state.server).toEqual({ online: false, players: null });
    await vi.advanceTimersByTimeAsync(8_000);
    expect(script.statusCalls).toHaveLength(3);
    expect(feed.state.server).toEqual({ online: false, players: null });  // a failure keeps it
    await vi.advanceTimersByTimeAsync(8_000);
    expect(script.statusCalls).toEqual(Array(4).fill('play.brisel.fr'));

    const slow = deferred<ServerStatus>();
    script.status = () => slow.promise;
    await vi.advanceTimersByTimeAsync(60_000);
    await vi.advanceTimersByTimeAsync(600_000);  // no call while one is under way
    expect(script.statusCalls).toHaveLength(5);
    feed.stop();
  });

  it('starts afresh on a new catalogue and drops the old loop\'s late answer', async () => {
    const script = new Script();
    const late = deferred<ServerStatus>();
    script.status = (host) => (host === 'old.fr' ? late.promise : Promise.resolve(offline));
    const { controller: feed, shell } = online(script);
    feed.start();
    expect(script.statusCalls).toEqual([]);  // no catalogue yet
    shell.change({ catalogue: catalogue('old.fr') });
    shell.change({ catalogue: catalogue('new.fr') });
    await flush();
    expect(feed.state.server).toEqual({ online: false, players: null });
    late.resolve(up(50));
    await flush();
    expect(feed.state.server).toEqual({ online: false, players: null });
    await vi.advanceTimersByTimeAsync(60_000);
    expect(script.statusCalls.filter((h) => h === 'old.fr')).toHaveLength(1);

    shell.change({ catalogue: null });  // no catalogue: no polling
    const calls = script.statusCalls.length;
    await vi.advanceTimersByTimeAsync(60_000);
    expect(script.statusCalls).toHaveLength(calls);
  });
});

describe('other servers', () => {
  const network = catalogue('play.brisel.fr', ['survie.brisel.fr', undefined]);

  it.each([
    ['PLAY.Brisel.FR', true],
    ['play.brisel.fr:25565', true],
    ['play.brisel.fr.', true],
    ['play.brisel.fr.:25566', true],
    ['lobby.play.brisel.fr', true],
    ['survie.brisel.fr', true],
    ['brisel.fr', false],
    ['notplay.brisel.fr', false],
    ['play.brisel.fr.evil.com', false],
    ['play.brisel.fr:abc', false],
  ])('%s belongs to the network: %s', (address, expected) => {
    expect(isNetworkAddress(address, ['play.brisel.fr', 'survie.brisel.fr'])).toBe(expected);
  });

  it('lists the first three that are not the network\'s, with known favicons', () => {
    const recent = ['a.net', 'PLAY.BRISEL.FR:25565', 'b.net', 'c.net', 'd.net'].map((address) => ({
      address,
      name: address.toUpperCase(),
    }));
    expect(pickOtherServers(null, recent, {})).toEqual([]);
    expect(pickOtherServers(network, recent, { 'b.net': 'data:image/png;base64,' })).toEqual([
      { address: 'a.net', name: 'A.NET', icon: null },
      { address: 'b.net', name: 'B.NET', icon: 'data:image/png;base64,' },
      { address: 'c.net', name: 'C.NET', icon: null },
    ]);
  });

  it('asks each shown address once per change and drops stale favicons', async () => {
    const script = new Script();
    const stale = deferred<ServerStatus>();
    script.status = (host) =>
      host === 'slow.net' ? stale.promise : host === 'x.net' ? Promise.reject('non') : Promise.resolve(up(1, `icon:${host}`));
    const { controller: feed, shell } = online(script);
    const recent = (...addresses: string[]) => stored({ recentServers: addresses.map((address) => ({ address, name: address })) });
    feed.start();
    shell.change({ stored: recent('slow.net', 'a.net') });
    expect(script.statusCalls).toEqual([]);  // not before the catalogue
    shell.change({ catalogue: catalogue('play.brisel.fr') });
    shell.change({ tab: 'mods' });  // same addresses: not asked again
    await flush();
    expect(script.statusCalls.filter((h) => h !== 'play.brisel.fr')).toEqual(['slow.net', 'a.net']);
    shell.change({ stored: recent('a.net', 'play.brisel.fr', 'x.net') });
    stale.resolve(up(1, 'icon:slow'));
    await flush();
    expect(script.statusCalls.filter((h) => h !== 'play.brisel.fr')).toEqual(['slow.net', 'a.net', 'a.net', 'x.net']);
    expect(feed.state.favicons).toEqual({ 'a.net': 'icon:a.net' });
    feed.stop();
  });
});

describe('mode live state', () => {
  const modes = [
    { id: 'a', online: true, players: 4 },
    { id: 'b', online: false, players: 9 },
    { id: 'c', online: null, players: 2 },
    { id: 'a', online: false, players: null },
    { id: 'd', online: true, players: null },
  ];
  it.each([
    ['a', 4],
    ['b', null],
    ['c', undefined],
    ['d', 'unknown'],
    ['zz', undefined],
  ])('%s → %s', (id, expected) => {
    const feed = { news: null, votes: null };
    expect(modeLiveState({ ...feed, modes }, id)).toBe(expected);
    // No feed yet: nothing to say; a feed that failed: the count is unknown.
    expect(modeLiveState({ ...feed, modes: null }, id)).toBeUndefined();
    expect(modeLiveState({ ...feed, modes: null, unavailable: { news: true, modes: true } }, id)).toBe('unknown');
  });
});

describe('vote rotation', () => {
  it('turns every 4 s from two votes, restarting on each new count', async () => {
    const turns: number[] = [];
    const rotation = new VoteRotation(systemClock, () => false, (i: number) => turns.push(i));
    rotation.setCount(1);
    await vi.advanceTimersByTimeAsync(20_000);
    expect(turns).toEqual([]);
    rotation.setCount(3);
    await vi.advanceTimersByTimeAsync(12_000);
    expect(turns).toEqual([1, 2, 0]);
    await vi.advanceTimersByTimeAsync(6_000);
    rotation.setCount(2);  // index 1 stays; the next turn comes 4 s after the change
    await vi.advanceTimersByTimeAsync(3_999);
    expect(turns).toEqual([1, 2, 0, 1]);
    await vi.advanceTimersByTimeAsync(1);
    expect(turns).toEqual([1, 2, 0, 1, 0]);
    expect(rotation.shown(['x', 'y'])).toBe('x');
    rotation.index = 4;
    expect(rotation.shown(['x', 'y', 'z'])).toBe('y');
    rotation.halt();
  });

  it('stays put under reduced motion until the count changes', async () => {
    let reduced = true;
    const turns: number[] = [];
    const rotation = new VoteRotation(systemClock, () => reduced, (i: number) => turns.push(i));
    rotation.setCount(3);
    reduced = false;
    await vi.advanceTimersByTimeAsync(20_000);
    expect(turns).toEqual([]);
    rotation.setCount(4);
    await vi.advanceTimersByTimeAsync(4_000);
    expect(turns).toEqual([1]);
    rotation.halt();
  });
});

describe('site helpers', () => {
  it('encodes the voter in the head address and writes news dates in French', () => {
    expect(playerHeadUrl('a b/é?')).toBe('https://minotar.net/helm/a%20b%2F%C3%A9%3F/48.png');
    expect(newsDate('2026-03-03T12:00:00')).toBe('3 mars');
    expect(newsDate('pas une date')).toBe('pas une date');
  });
});

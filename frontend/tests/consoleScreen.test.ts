import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { systemClock } from '../src/logic/clock';
import { copyText, copyTextOf, filterEntries, initialConsole, isNearBottom, linePrefix, linePrefixLength, mergeConsole } from '../src/screens/console/consoleMirror';
import { createPage, type Page } from '../src/app/page';
import {
  drawnRange,
  estimatedHeight,
  indexOfId,
  lineAt,
  LineLayout,
  MAX_DRAWN_LINES,
  WINDOW_MARGIN_PX,
} from '../src/screens/console/consoleWindow';
import { FakeBridge } from '../test-support/fakeBridge';
import { consoleEntries, consoleEntry } from '../test-support/fixtures';


function pageOver(bridge: FakeBridge): Page {
  return createPage(bridge, systemClock, () => {});
}

beforeEach(() => vi.useFakeTimers());
afterEach(() => vi.useRealTimers());

describe('console poll', () => {
  it('first poll replaces, the same session appends, a new session replaces, 10,001 keep the last 10,000', async () => {
    const answers = [
      { session: 3, running: true, entries: consoleEntries(1, 2) },
      { session: 3, running: true, entries: consoleEntries(3, 1) },
      { session: 4, running: true, entries: consoleEntries(10, 2) },
      { session: 4, running: true, entries: consoleEntries(12, 10_001) },
    ];
    const bridge = new FakeBridge({ game_console: () => answers.shift() });
    const { console } = pageOver(bridge);
    const ids = async () => (await console.pollConsole()).entries.map((e) => e.id);
    expect(await ids()).toEqual([1, 2]);
    expect(await ids()).toEqual([1, 2, 3]);
    expect(await ids()).toEqual([10, 11]);
    const last = await console.pollConsole();
    expect(last.entries).toHaveLength(10_000);
    expect(last.entries[0].id).toBe(13);
    expect(last.entries.at(-1)!.id).toBe(10_012);
    expect(bridge.callsOf('game_console').map((c) => c.args)).toEqual([
      { after: 0 },
      { after: 2 },
      { after: 3 },
      { after: 11 },
    ]);
  });

  it('an idle answer keeps the very same state; a change of running does not', async () => {
    const answers = [
      { session: 1, running: true, entries: consoleEntries(1, 1) },
      { session: 1, running: true, entries: [] },
      { session: 1, running: false, entries: [] },
    ];
    const { console } = pageOver(new FakeBridge({ game_console: () => answers.shift() }));
    const first = await console.pollConsole();
    expect(await console.pollConsole()).toBe(first);
    const stopped = await console.pollConsole();
    expect(stopped).not.toBe(first);
    expect(stopped.running).toBe(false);
  });

  it('two polls at once make one call; a clear during a poll wins over its answer', async () => {
    const bridge = new FakeBridge().hold('game_console');
    const { console } = pageOver(bridge);
    const a = console.pollConsole();
    const b = console.pollConsole();
    expect(bridge.callsOf('game_console')).toHaveLength(1);
    bridge.settle('game_console', { value: { session: 1, running: true, entries: consoleEntries(1, 3) } });
    expect(await a).toBe(await b);

    const c = console.pollConsole();
    await console.clearConsole();
    bridge.settle('game_console', { value: { session: 1, running: true, entries: consoleEntries(4, 2) } });
    expect((await c).entries).toEqual([]);
    void console.pollConsole();
    expect(bridge.callsOf('game_console').at(-1)!.args).toEqual({ after: 0 });
  });

  it('a failed clear keeps the entries; a failed poll keeps the state', async () => {
    const bridge = new FakeBridge({ game_console: () => ({ session: 1, running: true, entries: consoleEntries(1, 2) }) });
    const { console } = pageOver(bridge);
    const held = await console.pollConsole();
    bridge.answer('clear_game_console', () => {
      throw 'Erreur';
    });
    await console.clearConsole();
    expect(console.state).toBe(held);
    bridge.answer('game_console', () => {
      throw 'Erreur';
    });
    expect(await console.pollConsole()).toBe(held);
  });

  it('polls at once when the tab is shown, every 500 ms after, and stops when it is left', async () => {
    const bridge = new FakeBridge({ game_console: () => ({ session: 1, running: false, entries: [] }) });
    const { console } = pageOver(bridge);
    console.enter();
    expect(bridge.callsOf('game_console')).toHaveLength(1);
    await vi.advanceTimersByTimeAsync(1_000);
    expect(bridge.callsOf('game_console')).toHaveLength(3);
    console.leave();
    await vi.advanceTimersByTimeAsync(2_000);
    expect(bridge.callsOf('game_console')).toHaveLength(3);
  });
});

describe('line format and filter', () => {
  const time = new Date(2026, 0, 5, 14, 3, 7).getTime();
  it.each([
    { over: {}, text: 'm1' },
    { over: { time }, text: '[14:03:07] [INFO] m1' },
    { over: { time, thread: 'Render thread', level: 'warn' as const }, text: '[14:03:07] [Render thread/WARN] m1' },
    { over: { time, logger: 'net.minecraft', level: 'error' as const }, text: '[14:03:07] [ERROR] (net.minecraft) m1' },
    { over: { throwable: 'java.lang.Error: x\n\tat a' }, text: 'm1\njava.lang.Error: x\n\tat a' },
  ])('$text', ({ over, text }) => {
    const entry = consoleEntry(1, over);
    expect(copyText(entry)).toBe(text);
    // The window guesses heights from the prefix's length alone.
    expect(linePrefixLength(entry)).toBe(linePrefix(entry).length);
  });

  const list = [
    consoleEntry(1, { message: 'Chargement du monde', time }),
    consoleEntry(2, { level: 'warn', message: 'Lent', logger: 'Sodium' }),
    consoleEntry(3, { level: 'error', message: 'Boum', thread: 'Worker-2' }),
    consoleEntry(4, { level: 'error', message: 'Rien', throwable: 'NullPointerException' }),
  ];
  const all = new Set(['info', 'warn', 'error'] as const);
  it.each([
    { levels: all, search: '', ids: [1, 2, 3, 4] },
    { levels: new Set(['warn', 'error'] as const), search: '', ids: [2, 3, 4] },
    { levels: all, search: '  SODIUM ', ids: [2] },
    { levels: all, search: 'worker', ids: [3] },
    { levels: all, search: 'nullpointer', ids: [4] },
    { levels: all, search: 'WARN', ids: [] },
    { levels: all, search: 'INFO', ids: [] },
    { levels: new Set<never>(), search: '', ids: [] },
  ])('levels $levels.size, search "$search"', ({ levels, search, ids }) => {
    expect(filterEntries(list, levels, search).map((e) => e.id)).toEqual(ids);
  });

  it('counts every entry of each level whatever the filters; copies only what is shown', () => {
    expect(mergeConsole(initialConsole, { session: 0, running: false, entries: list }).counts).toEqual({ info: 1, warn: 1, error: 2 });
    const shown = filterEntries(list, new Set(['warn'] as const), '');
    expect(copyTextOf(shown)).toBe('Lent');
  });

  it('follows while less than 24 px from the bottom', () => {
    expect(isNearBottom({ scrollHeight: 1000, scrollTop: 577, clientHeight: 400 })).toBe(true);
    expect(isNearBottom({ scrollHeight: 1000, scrollTop: 576, clientHeight: 400 })).toBe(false);
  });
});

describe('console window', () => {
  const full = consoleEntries(1, 10_000);
  const layout = new LineLayout();
  layout.update(full);
  const { offsets } = layout;

  it('draws the view and its margins, never more than its bound, at the end while following', () => {
    const cases = [
      { top: 0, viewPx: 500, following: false, first: 0 },
      { top: 50_000, viewPx: 500, following: false, first: lineAt(offsets, 50_000 - WINDOW_MARGIN_PX) },
      { top: 0, viewPx: 500, following: true, last: 10_000 },
      { top: 0, viewPx: 20_000, following: true, last: 10_000 },
      { top: 0, viewPx: 0, following: false, first: 0 },
    ];
    for (const { top, viewPx, following, ...expected } of cases) {
      const range = drawnRange(offsets, top, viewPx, following);
      expect(range.last - range.first).toBeLessThanOrEqual(MAX_DRAWN_LINES);
      expect(range.last).toBeGreaterThan(range.first);
      if ('first' in expected) expect(range.first).toBe(expected.first);
      if ('last' in expected) expect(range.last).toBe(expected.last);
    }
  });

  it('guesses a height from the text lines, keeps what was measured across polls and filters; finds ids and places', () => {
    const lines = new LineLayout();
    const tall = consoleEntry(5, { message: 'a\nb', throwable: 'x\n\tat y\n\tat z' });
    expect(estimatedHeight(tall, 10)).toBe(50);
    // At a known width the texts wrap: the prefix shares the first line, a tab takes 8 columns.
    const timed = consoleEntry(6, { time: 0, thread: 'Render thread', message: 'x'.repeat(60), throwable: 'E: y\n\tat ' + 'z'.repeat(30) });
    const prefixed = linePrefix(timed).length + 1 + 60;
    const traced = 8 + 'at '.length + 30;
    expect(estimatedHeight(timed, 10, { message: prefixed, throwable: traced })).toBe(30);
    expect(estimatedHeight(timed, 10, { message: prefixed - 1, throwable: traced })).toBe(40);
    expect(estimatedHeight(timed, 10, { message: prefixed, throwable: traced - 1 })).toBe(40);
    const some = [consoleEntry(1), consoleEntry(3), tall, consoleEntry(9)];
    lines.update(some);
    expect(lines.take([{ index: 0, px: 20 }, { index: 2, px: 100 }])).toBe(true);
    expect(lines.linePx).toBe(20);
    expect(lines.take([{ index: 0, px: 20.2 }])).toBe(false);
    // Entry 3 is still a guess at the old line height; entry 9 too.
    const guess = estimatedHeight(some[1], 17.825);
    const near = (expected: number[]) => {
      expect(lines.offsets).toHaveLength(expected.length);
      expected.forEach((top, i) => expect(lines.offsets[i]).toBeCloseTo(top, 6));
    };
    near([0, 20, 20 + guess, 120 + guess, 120 + 2 * guess]);
    // A poll drops entry 1 and adds entry 12: what was measured stays, the new one is guessed.
    const polled = [...some.slice(1), consoleEntry(12)];
    lines.update(polled);
    near([0, guess, 100 + guess, 100 + 2 * guess, 100 + 2 * guess + 20]);
    // Another filter, the same first entry but others after it: the heights are looked up again,
    // the guesses at the measured line height.
    lines.update([some[1], consoleEntry(4), tall]);
    near([0, 20, 40, 140]);
    expect([0, 19.9, 20, 139, 1000].map((y) => lineAt(lines.offsets, y))).toEqual([0, 0, 1, 2, 2]);
    expect([1, 2, 3, 9, 10].map((id) => indexOfId(some, id))).toEqual([0, 1, 1, 3, 4]);

    // Every line drawn wraps at the view's width (while following, the view may show only those):
    // the height of one text line is still theirs over their count of text lines.
    const wrapped = new LineLayout();
    wrapped.setWidths({ message: 30, throwable: 30 });
    const long = [1, 2, 3].map((id) => consoleEntry(id, { message: 'x'.repeat(50) }));
    wrapped.update([...long, consoleEntry(4, { message: 'x'.repeat(50), throwable: 'y\nz' })]);
    expect(wrapped.take([{ index: 0, px: 34 }, { index: 1, px: 34 }, { index: 3, px: 68 }])).toBe(true);
    expect(wrapped.linePx).toBe(17);
    // The next poll's entry is guessed at that height.
    const polledWrapped = [...long, consoleEntry(4, { message: 'x'.repeat(50), throwable: 'y\nz' }), consoleEntry(5, { message: 'x'.repeat(50) })];
    wrapped.update(polledWrapped);
    expect(wrapped.offsets[5] - wrapped.offsets[4]).toBeCloseTo(34, 6);
  });
});

describe('a folder the desktop does not open', () => {
  it.each([
    ['open_logs_dir', (page: Page) => page.console.openLogs(), 'le dossier des journaux'],
    ['open_game_dir', (page: Page) => page.settings.openGameDir(), 'le dossier du jeu'],
  ] as const)('%s: the refusal is said in French in the error alert', async (command, open, folder) => {
    const refusal = 'No application is registered as handling this file';
    const page = pageOver(new FakeBridge({ [command]: () => { throw refusal; } }));
    open(page);
    await vi.runAllTimersAsync();
    expect(page.shell.state.error).toBe(
      `Ton bureau n'a pas ouvert ${folder} : aucune application ne s'en est chargée. Tu peux l'ouvrir toi-même depuis ton gestionnaire de fichiers.`,
    );
  });
});

import { describe, expect, it } from 'vitest';
import { copyText, CONSOLE_TEXT_KEPT, initialConsole, mergeConsole } from '../src/screens/console/consoleMirror';
import type { ConsoleEntry } from '../src/bridge/records';
import { consoleEntry } from '../test-support/fixtures';

/** The counts and the text weight the mirror keeps, worked out again from its entries. */
const countsOf = (entries: ConsoleEntry[]) => ({
  info: entries.filter((e) => e.level === 'info').length,
  warn: entries.filter((e) => e.level === 'warn').length,
  error: entries.filter((e) => e.level === 'error').length,
});
const sizeOf = (entries: ConsoleEntry[]) =>
  entries.reduce((sum, e) => sum + 64 + e.message.length + (e.thread?.length ?? 0) + (e.logger?.length ?? 0) + (e.throwable?.length ?? 0), 0);


describe('console mirror', () => {
  it('replaces on a new session, appends within one, keeps the last 10,000', () => {
    const first = mergeConsole(initialConsole, { session: 0, running: false, entries: [consoleEntry(1)] });
    expect(first.entries.map((e) => e.id)).toEqual([1]);
    const same = mergeConsole(first, { session: 0, running: false, entries: [] });
    expect(same).toBe(first);
    const more = mergeConsole(first, { session: 0, running: true, entries: [consoleEntry(2)] });
    expect(more.entries.map((e) => e.id)).toEqual([1, 2]);
    const next = mergeConsole(more, { session: 1, running: true, entries: [consoleEntry(3)] });
    expect(next.entries.map((e) => e.id)).toEqual([3]);
    const levels = ['info', 'warn', 'error'] as const;
    const big = Array.from({ length: 10_001 }, (_, i) => consoleEntry(i + 4, { level: levels[i % 3] }));
    const full = mergeConsole(next, { session: 1, running: true, entries: big });
    expect(full.entries[0].id).toBe(5);
    // The oldest leave one by one, their levels and texts with them; counts that stay are the same object.
    const later = mergeConsole(full, { session: 1, running: true, entries: [consoleEntry(10_005, { level: 'info' })] });
    const quiet = mergeConsole(later, { session: 1, running: true, entries: [consoleEntry(10_006, { level: 'error' })] });
    for (const state of [first, more, next, full, later, quiet]) {
      expect(state.counts).toEqual(countsOf(state.entries));
      expect(state.size).toBe(sizeOf(state.entries));
    }
    expect(later.counts).not.toBe(full.counts);
    expect(quiet.counts).toBe(later.counts);
  });

  it('keeps the newest entries whose texts fit in the budget, across answers', () => {
    // Polls of entries of almost 4 Mi characters, as the launcher answers them: their texts
    // would pile up far past the budget, each answer within its own bound.
    const mebi = 1024 * 1024;
    const big = (id: number) => consoleEntry(id, { message: 'x'.repeat(mebi), throwable: 'y'.repeat(3 * mebi - 1024) });
    let state = initialConsole;
    for (let id = 1; id <= 20; id++) state = mergeConsole(state, { session: 0, running: true, entries: [big(id)] });
    const kept = state.entries.map((e) => e.id);
    expect(kept).toEqual([13, 14, 15, 16, 17, 18, 19, 20]);
    const size = state.entries.reduce((sum, e) => sum + e.message.length + (e.throwable?.length ?? 0), 0);
    expect(size).toBeLessThanOrEqual(CONSOLE_TEXT_KEPT);

    // One entry larger than the whole budget is still shown, alone.
    const huge = consoleEntry(21, { message: 'z'.repeat(CONSOLE_TEXT_KEPT + 1) });
    expect(mergeConsole(state, { session: 0, running: true, entries: [huge] }).entries.map((e) => e.id)).toEqual([21]);
  });

  it('formats lines with the prefix only when there is a time', () => {
    const time = new Date(2026, 0, 2, 14, 3, 7).getTime();
    expect(copyText(consoleEntry(1))).toBe('m1');
    expect(copyText(consoleEntry(1, { time, logger: 'Minecraft' }))).toBe('[14:03:07] [INFO] (Minecraft) m1');
    expect(copyText(consoleEntry(1, { time, thread: 'Render thread', level: 'warn', throwable: 'at x' }))).toBe(
      '[14:03:07] [Render thread/WARN] m1\nat x',
    );
  });
});

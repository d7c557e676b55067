import { describe, expect, it } from 'vitest';
import { copyText, initialConsole, mergeConsole } from '../src/screens/console/consoleMirror';
import { consoleEntry } from '../test-support/fixtures';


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
    const big = Array.from({ length: 10_001 }, (_, i) => consoleEntry(i + 4));
    expect(mergeConsole(next, { session: 1, running: true, entries: big }).entries[0].id).toBe(5);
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

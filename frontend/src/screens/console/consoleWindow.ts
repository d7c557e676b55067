import type { ConsoleEntry } from '../../bridge/records';

/**
 * The console's windowing: only the lines in view, and a margin on each side, are in the
 * document. Every other line counts by its height, measured once it has been drawn and guessed
 * from its count of text lines before, so the scroll range is the whole log's without laying
 * it out.
 */

/** What is drawn above and below the view, in pixels. */
export const WINDOW_MARGIN_PX = 480;
/** The most lines in the document at once, whatever the view's height. */
export const MAX_DRAWN_LINES = 160;
/** A line's height in the console's font (11.5 px at 1.55) until one has been measured. */
export const DEFAULT_LINE_PX = 17.825;

export interface LineHeights {
  /** Measured heights by entry id, for the view's current width. */
  measured: Map<number, number>;
  /** The height of one line of text, from the measures. */
  linePx: number;
}

export function newLineHeights(): LineHeights {
  return { measured: new Map(), linePx: DEFAULT_LINE_PX };
}

function textLines(text: string): number {
  let lines = 1;
  for (let at = text.indexOf('\n'); at !== -1; at = text.indexOf('\n', at + 1)) lines += 1;
  return lines;
}

export function estimatedHeight(entry: ConsoleEntry, linePx: number): number {
  const lines = textLines(entry.message) + (entry.throwable !== null ? textLines(entry.throwable) : 0);
  return lines * linePx;
}

/** The top of each shown line and, last, the height of them all. */
export function lineOffsets(shown: ConsoleEntry[], heights: LineHeights): Float64Array {
  const offsets = new Float64Array(shown.length + 1);
  let top = 0;
  for (let i = 0; i < shown.length; i++) {
    offsets[i] = top;
    const entry = shown[i];
    top += heights.measured.get(entry.id) ?? estimatedHeight(entry, heights.linePx);
  }
  offsets[shown.length] = top;
  return offsets;
}

/** The index of the line at `y` (the last one past the end). */
export function lineAt(offsets: Float64Array, y: number): number {
  const count = offsets.length - 1;
  let low = 0;
  let high = count;
  while (low < high) {
    const middle = (low + high) >> 1;
    if (offsets[middle + 1] <= y) low = middle + 1;
    else high = middle;
  }
  return Math.min(low, Math.max(0, count - 1));
}

/** The index of the first shown entry whose id is at least `id` (ids grow along the log). */
export function indexOfId(shown: ConsoleEntry[], id: number): number {
  let low = 0;
  let high = shown.length;
  while (low < high) {
    const middle = (low + high) >> 1;
    if (shown[middle].id < id) low = middle + 1;
    else high = middle;
  }
  return low;
}

export interface DrawnRange {
  first: number;
  /** One past the last line drawn. */
  last: number;
}

/** The lines to draw for a view `viewPx` tall scrolled to `scrollTop`, or at the end while following. */
export function drawnRange(offsets: Float64Array, scrollTop: number, viewPx: number, following: boolean): DrawnRange {
  const count = offsets.length - 1;
  if (count === 0) return { first: 0, last: 0 };
  const total = offsets[count];
  const top = following ? Math.max(0, total - viewPx) : scrollTop;
  let first = lineAt(offsets, top - WINDOW_MARGIN_PX);
  let last = lineAt(offsets, top + viewPx + WINDOW_MARGIN_PX) + 1;
  if (last - first > MAX_DRAWN_LINES) {
    // A very tall view: the margins cut, from the top of the view, or from its end while following.
    const inView = lineAt(offsets, top);
    first = following ? last - MAX_DRAWN_LINES : Math.max(0, Math.min(inView - 8, last - MAX_DRAWN_LINES));
    last = first + MAX_DRAWN_LINES;
  }
  return { first, last };
}

/**
 * Takes the heights of the drawn lines into the measures; answers whether any changed. The
 * shortest single-line entry drawn sets the line height that the guesses use.
 */
export function takeMeasures(heights: LineHeights, drawn: { entry: ConsoleEntry; px: number }[]): boolean {
  let changed = false;
  for (const { entry, px } of drawn) {
    if (px <= 0) continue;
    const before = heights.measured.get(entry.id);
    if (before !== undefined && Math.abs(before - px) < 0.5) continue;
    heights.measured.set(entry.id, px);
    changed = true;
  }
  // A line of one text line may wrap: the shortest of them is one line high.
  let single = Infinity;
  for (const { entry, px } of drawn) if (px > 0 && estimatedHeight(entry, 1) === 1) single = Math.min(single, px);
  if (single !== Infinity && Math.abs(single - heights.linePx) >= 0.5) {
    heights.linePx = single;
    changed = true;
  }
  return changed;
}

/** Forgets the measures of entries no longer held, so the map stays as long as the log. */
export function pruneMeasures(heights: LineHeights, oldestId: number): void {
  if (heights.measured.size <= 2 * MAX_DRAWN_LINES) return;
  for (const id of heights.measured.keys()) if (id < oldestId) heights.measured.delete(id);
}

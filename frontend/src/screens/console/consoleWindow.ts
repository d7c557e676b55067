import type { ConsoleEntry } from '../../bridge/records';
import { linePrefixLength, NEAR_BOTTOM_PX } from './consoleMirror';

/**
 * The console's windowing: only the lines in view, and a margin on each side, are in the
 * document. Every other line counts by its height, measured once it has been drawn and guessed
 * from its count of text lines before, so the scroll range is the whole log's without laying
 * it out.
 */

/** What is drawn above and below the view, in pixels. */
export const WINDOW_MARGIN_PX = 480;
/**
 * While following, where each poll draws the lines anew, only the room a scroll can take without
 * leaving the end: a scroll further draws the margins in the frame that shows it.
 */
export const FOLLOWING_MARGIN_PX = NEAR_BOTTOM_PX;
/** The most lines in the document at once, whatever the view's height. */
export const MAX_DRAWN_LINES = 160;
/** A line's height in the console's font (11.5 px at 1.55) until one has been measured. */
export const DEFAULT_LINE_PX = 17.825;

/**
 * How many characters of the console's monospace font a line of the view holds, for a message
 * and for a stack trace (drawn indented); a longer text wraps. Unbounded until the view is known.
 */
export interface LineWidths {
  message: number;
  throwable: number;
}

export const UNBOUNDED: LineWidths = { message: Infinity, throwable: Infinity };
/** The stack trace's indent, as `.console-throwable` draws it. */
export const THROWABLE_INDENT_PX = 16;

/** A tab takes eight columns of the view (its `tab-size`). */
const TAB_COLUMNS = 8;

/** The lines a text takes: each of its own, wrapped at `columns`; `first` columns already taken on the first. */
function textLines(text: string, columns: number, first = 0): number {
  let lines = 0;
  let start = 0;
  let taken = first;
  for (;;) {
    const end = text.indexOf('\n', start);
    const stop = end === -1 ? text.length : end;
    for (let tab = text.indexOf('\t', start); tab !== -1 && tab < stop; tab = text.indexOf('\t', tab + 1)) taken += TAB_COLUMNS - 1;
    lines += Math.max(1, Math.ceil((stop - start + taken) / columns));
    if (end === -1) return lines;
    start = end + 1;
    taken = 0;
  }
}

/** An entry's height guessed from its texts: its lines, wrapped at the view's width when known. */
export function estimatedHeight(entry: ConsoleEntry, linePx: number, widths: LineWidths = UNBOUNDED): number {
  const prefix = linePrefixLength(entry);
  const message = textLines(entry.message, widths.message, prefix === 0 ? 0 : prefix + 1);
  const throwable = entry.throwable !== null ? textLines(entry.throwable, widths.throwable) : 0;
  return (message + throwable) * linePx;
}

/**
 * The heights and tops of the shown lines. A poll keeps the entries it does not drop, the same
 * objects in the same order: their heights are taken over as they are, and only the new
 * entries' are looked up, so a poll costs what it brings, not what the log holds.
 */
export class LineLayout {
  private shown: ConsoleEntry[] = [];
  private heights = new Float64Array(0);
  /** The top of each shown line and, last, the height of them all. */
  offsets = new Float64Array(1);
  /** Measured heights by entry id, for the view's current width. */
  private readonly measured = new Map<number, number>();
  /** The height of one line of text, from the measures. */
  linePx = DEFAULT_LINE_PX;
  private widths: LineWidths = UNBOUNDED;

  private heightOf(entry: ConsoleEntry): number {
    return this.measured.get(entry.id) ?? estimatedHeight(entry, this.linePx, this.widths);
  }

  /** Lays out a new list of shown entries. */
  update(shown: ConsoleEntry[]): void {
    if (shown === this.shown) return;
    const heights = new Float64Array(shown.length);
    const kept = keptRun(this.shown, shown);
    if (kept) heights.set(this.heights.subarray(kept.from, kept.from + kept.count));
    for (let i = kept?.count ?? 0; i < shown.length; i++) heights[i] = this.heightOf(shown[i]);
    this.shown = shown;
    this.heights = heights;
    this.sum();
    if (this.measured.size > 2 * MAX_DRAWN_LINES && shown.length > 0) {
      for (const id of this.measured.keys()) if (id < shown[0].id) this.measured.delete(id);
    }
  }

  /**
   * Takes the heights of drawn lines (by their index in the shown list); answers whether any
   * changed. The drawn lines also give the height of one text line that guesses use.
   */
  take(drawn: { index: number; px: number }[]): boolean {
    let changed = false;
    const perLine: number[] = [];
    for (const { index, px } of drawn) {
      const entry = this.shown[index];
      if (px <= 0 || !entry) continue;
      perLine.push(px / estimatedHeight(entry, 1, this.widths));
      this.measured.set(entry.id, px);
      if (Math.abs(this.heights[index] - px) < 0.5) continue;
      this.heights[index] = px;
      changed = true;
    }
    // Each line's height over its guessed count of text lines, even when every line drawn wraps:
    // the middle one, as a wrap the guess missed or made up moves only a few.
    perLine.sort((a, b) => a - b);
    const linePx = perLine[(perLine.length - 1) >> 1];
    if (linePx !== undefined && Math.abs(linePx - this.linePx) >= 0.5) this.linePx = linePx;
    if (changed) this.sum();
    return changed;
  }

  /** The view's width changed: every measure is forgotten, the guesses wrap at the new width. */
  setWidths(widths: LineWidths): void {
    if (widths.message === this.widths.message && widths.throwable === this.widths.throwable) return;
    this.widths = widths;
    this.measured.clear();
    const shown = this.shown;
    this.shown = [];
    this.update(shown);
  }

  private sum(): void {
    const offsets = new Float64Array(this.heights.length + 1);
    let top = 0;
    for (let i = 0; i < this.heights.length; i++) {
      offsets[i] = top;
      top += this.heights[i];
    }
    offsets[this.heights.length] = top;
    this.offsets = offsets;
  }
}

/**
 * Where the new list's first entries are the old list's, the same objects in the same order:
 * the old index of the first and how many follow. Checked entry by entry, a filter that
 * changed may give the same ends with other entries between.
 */
function keptRun(old: ConsoleEntry[], shown: ConsoleEntry[]): { from: number; count: number } | null {
  if (old.length === 0 || shown.length === 0) return null;
  const from = indexOfId(old, shown[0].id);
  if (from >= old.length || old[from] !== shown[0]) return null;
  const count = Math.min(old.length - from, shown.length);
  for (let i = 1; i < count; i++) if (old[from + i] !== shown[i]) return null;
  return { from, count };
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
  let first = lineAt(offsets, top - (following ? FOLLOWING_MARGIN_PX : WINDOW_MARGIN_PX));
  let last = lineAt(offsets, top + viewPx + WINDOW_MARGIN_PX) + 1;
  if (last - first > MAX_DRAWN_LINES) {
    // A very tall view: the margins cut, from the top of the view, or from its end while following.
    const inView = lineAt(offsets, top);
    first = following ? last - MAX_DRAWN_LINES : Math.max(0, Math.min(inView - 8, last - MAX_DRAWN_LINES));
    last = first + MAX_DRAWN_LINES;
  }
  return { first, last };
}

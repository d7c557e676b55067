import type { ConsoleEntry } from '../../bridge/records';
import { copyText, copyTextOf } from './consoleMirror';
import { indexOfId } from './consoleWindow';

/**
 * A selection in the console spans entries that are not all in the document: what it copies is
 * rebuilt from the entries themselves, the two ends' lines cut where the selection cuts them.
 */

/** The drawn line a node belongs to, with its entry id. */
export function lineOf(node: Node | null, log: HTMLElement): { element: HTMLElement; id: number } | null {
  const element = node instanceof Element ? node : (node?.parentElement ?? null);
  const line = element?.closest<HTMLElement>('[data-entry]') ?? null;
  if (!line || !log.contains(line)) return null;
  return { element: line, id: Number(line.dataset.entry) };
}

/**
 * The ids of the lines at the selection's two ends inside the log, to keep them drawn; a caret
 * too, where a selection made by dragging starts.
 */
export function selectionEnds(log: HTMLElement, selection: Selection | null): number[] {
  if (!selection || selection.rangeCount === 0) return [];
  const ends = [lineOf(selection.anchorNode, log), lineOf(selection.focusNode, log)];
  return ends.filter((end) => end !== null).map((end) => end.id);
}

/** Whether the selection is the log's whole content, as Ctrl+A in it selects. */
function wholeLog(log: HTMLElement, selection: Selection): boolean {
  const { anchorNode, anchorOffset, focusNode, focusOffset } = selection;
  return anchorNode === log && focusNode === log && anchorOffset === 0 && focusOffset === log.childNodes.length;
}

/**
 * The text a copy of the selection gives, or null when the browser's own copy is right (a
 * selection inside one line, or not wholly in the log).
 */
export function selectionText(log: HTMLElement, selection: Selection | null, shown: ConsoleEntry[]): string | null {
  if (!selection || selection.rangeCount === 0 || selection.isCollapsed) return null;
  if (wholeLog(log, selection)) return copyTextOf(shown);
  const range = selection.getRangeAt(0);
  const start = lineOf(range.startContainer, log);
  const end = lineOf(range.endContainer, log);
  if (!start || !end || start.id === end.id) return null;
  const head = document.createRange();
  head.setStart(range.startContainer, range.startOffset);
  head.setEndAfter(start.element);
  const tail = document.createRange();
  tail.setStartBefore(end.element);
  tail.setEnd(range.endContainer, range.endOffset);
  const between = shown.slice(indexOfId(shown, start.id) + 1, indexOfId(shown, end.id)).map(copyText);
  return [head.toString(), ...between, tail.toString()].join('\n');
}

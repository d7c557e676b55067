import { ArrowDown } from 'lucide-preact';
import { memo } from 'preact/compat';
import { useEffect, useLayoutEffect, useRef, useState } from 'preact/hooks';
import type { ConsoleEntry } from '../../bridge/records';
import { SecondaryButton } from '../../ui/buttons';
import { isNearBottom, linePrefix } from './consoleMirror';
import { selectionEnds, selectionText } from './consoleSelection';
import { drawnRange, indexOfId, lineAt, LineLayout, THROWABLE_INDENT_PX, UNBOUNDED, type LineWidths } from './consoleWindow';

interface ConsoleLogProps {
  shown: ConsoleEntry[];
  /** Whether there is any line at all, filtered out or not. */
  empty: boolean;
  /** Whether the view stays at its newest line. */
  following: boolean;
  onFollowing(following: boolean): void;
}

/** Where the reader is while not following: a line, and how far into it the view's top is. */
interface Anchor {
  id: number;
  into: number;
}

/**
 * The log view: the lines the filters let through, kept at the newest while the reader follows.
 * Only the lines in view and a margin are drawn (`consoleWindow.ts`), so a full console costs
 * what a short one does; the lines at a selection's ends stay drawn, and a copy gives every
 * selected entry.
 */
export function ConsoleLog({ shown, empty, following, onFollowing }: ConsoleLogProps) {
  const view = useRef<HTMLDivElement>(null);
  const layout = useRef(new LineLayout());
  const anchor = useRef<Anchor | null>(null);
  const [scroll, setScroll] = useState({ top: 0, viewPx: 0 });
  const [, setMeasures] = useState(0);
  const [pinned, setPinned] = useState<number[]>([]);
  useViewSize(view, layout.current, setScroll, () => setMeasures((n) => n + 1));
  usePinnedSelection(view, setPinned);

  // The offsets follow the list and the measures; `setMeasures` draws again when they change.
  layout.current.update(shown);
  const { offsets } = layout.current;
  const range = drawnRange(offsets, scroll.top, scroll.viewPx, following);
  const drawn = drawnIndices(shown, range, pinned);

  useLayoutEffect(() => {
    const element = view.current;
    if (!element) return;
    const lines = element.querySelectorAll<HTMLElement>('[data-entry]');
    const measured = [...lines].map((line, i) => ({ index: drawn[i], px: line.getBoundingClientRect().height }));
    if (layout.current.take(measured)) {
      setMeasures((n) => n + 1);
      return;
    }
    if (following) {
      element.scrollTop = offsets[shown.length] + element.clientHeight;
    } else if (anchor.current) {
      // Lines that left above, or were measured anew, leave the reader where they were.
      const at = indexOfId(shown, anchor.current.id);
      const into = at < shown.length && shown[at].id === anchor.current.id ? anchor.current.into : 0;
      const target = offsets[Math.min(at, shown.length)] + into;
      if (Math.abs(element.scrollTop - target) >= 1) element.scrollTop = target;
    }
  });

  const onScroll = (element: HTMLDivElement) => {
    const top = element.scrollTop;
    const near = isNearBottom(element);
    // Following, the lines drawn are the last ones wherever the view is: a poll's own scroll to
    // the end draws nothing again.
    if (near && following) return;
    if (!near && shown.length > 0) {
      const at = Math.min(lineAt(offsets, top), shown.length - 1);
      anchor.current = { id: shown[at].id, into: top - offsets[at] };
    }
    setScroll((s) => (s.top === top ? s : { ...s, top }));
    if (near !== following) onFollowing(near);
  };

  return (
    <div class="console-view-wrap">
      <div
        ref={view}
        role="log"
        aria-label="Sortie du jeu"
        tabIndex={0}
        class="console-view font-mono selectable"
        onScroll={(event) => onScroll(event.currentTarget)}
        onKeyDown={(event) => {
          if (!(event.ctrlKey || event.metaKey) || event.key.toLowerCase() !== 'a') return;
          // The whole log, not only the page around it: a copy then gives every line shown.
          event.preventDefault();
          window.getSelection()?.selectAllChildren(event.currentTarget);
        }}
        onCopy={(event) => {
          const text = selectionText(event.currentTarget, window.getSelection(), shown);
          if (text === null || !event.clipboardData) return;
          event.preventDefault();
          event.clipboardData.setData('text/plain', text);
        }}
      >
        {shown.length === 0 ? (
          <p class="console-note">{empty ? "Rien pour l'instant." : 'Aucune ligne ne correspond aux filtres.'}</p>
        ) : (
          <div class="console-lines" style={{ height: `${offsets[shown.length]}px` }}>
            {drawn.map((index) => (
              <ConsoleLine key={shown[index].id} entry={shown[index]} top={offsets[index]} />
            ))}
          </div>
        )}
      </div>
      {!following && shown.length > 0 && (
        <SecondaryButton class="console-latest" onClick={() => onFollowing(true)}>
          <ArrowDown size={16} /> Dernières lignes
        </SecondaryButton>
      )}
    </div>
  );
}

/** The indices to draw, in order: the window and the lines at the selection's ends. */
function drawnIndices(shown: ConsoleEntry[], range: { first: number; last: number }, pinned: number[]): number[] {
  const indices: number[] = [];
  for (let i = range.first; i < range.last; i++) indices.push(i);
  for (const id of pinned) {
    const at = indexOfId(shown, id);
    if (at < shown.length && shown[at].id === id && (at < range.first || at >= range.last)) indices.push(at);
  }
  return pinned.length > 0 ? [...new Set(indices)].sort((a, b) => a - b) : indices;
}

/** Keeps the view's height in `scroll`; a change of width makes every measure stale. */
function useViewSize(
  view: { current: HTMLDivElement | null },
  layout: LineLayout,
  setScroll: (update: (s: { top: number; viewPx: number }) => { top: number; viewPx: number }) => void,
  remeasure: () => void,
) {
  useLayoutEffect(() => {
    const element = view.current;
    if (!element) return;
    let width = -1;
    const take = () => {
      const viewPx = element.clientHeight;
      setScroll((s) => (s.viewPx === viewPx ? s : { ...s, viewPx }));
      if (element.clientWidth !== width) {
        width = element.clientWidth;
        layout.setWidths(lineWidths(element));
        remeasure();
      }
    };
    take();
    if (typeof ResizeObserver === 'undefined') return;
    const observer = new ResizeObserver(take);
    observer.observe(element);
    return () => observer.disconnect();
  }, []);
}

/** How many characters a line of the view holds, from its font's width and its padding. */
function lineWidths(view: HTMLElement): LineWidths {
  const style = getComputedStyle(view);
  const context = document.createElement('canvas').getContext?.('2d');
  if (!context) return UNBOUNDED;
  context.font = style.font;
  const charPx = context.measureText('0'.repeat(100)).width / 100;
  const contentPx = view.clientWidth - parseFloat(style.paddingLeft) - parseFloat(style.paddingRight);
  if (!(charPx > 0) || !(contentPx > 0)) return UNBOUNDED;
  // The stack trace's indent is the one of `.console-throwable`.
  return { message: Math.floor(contentPx / charPx), throwable: Math.floor((contentPx - THROWABLE_INDENT_PX) / charPx) };
}

/** Keeps the ids of the lines at the ends of a selection inside the log. */
function usePinnedSelection(view: { current: HTMLDivElement | null }, setPinned: (ids: number[]) => void) {
  useEffect(() => {
    let last = '';
    const onChange = () => {
      if (!view.current) return;
      const ids = selectionEnds(view.current, document.getSelection());
      if (ids.join(',') === last) return;
      last = ids.join(',');
      setPinned(ids);
    };
    document.addEventListener('selectionchange', onChange);
    return () => document.removeEventListener('selectionchange', onChange);
  }, []);
}

/** One entry's line at its place; its text is drawn again only when its entry changes. */
const ConsoleLine = memo(function ConsoleLine({ entry, top }: { entry: ConsoleEntry; top: number }) {
  return (
    <div class="console-line" data-level={entry.level} data-entry={entry.id} style={{ top: `${top}px` }}>
      <LineText entry={entry} />
    </div>
  );
});

const LineText = memo(function LineText({ entry }: { entry: ConsoleEntry }) {
  const prefix = linePrefix(entry);
  return (
    <>
      {prefix !== '' && <span class="console-prefix">{prefix} </span>}
      {entry.message}
      {entry.throwable !== null && <div class="console-throwable">{entry.throwable}</div>}
    </>
  );
});

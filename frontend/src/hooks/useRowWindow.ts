// Which rows of a long list inside a scrolling element are near enough to its visible part to draw.
import { useLayoutEffect, useRef, useState, type RefObject } from "react";
import { rowTops, rowWindow, type RowWindow } from "../lib/rowWindow";

/** How far beyond the visible part rows are drawn, so that scrolling meets drawn rows. */
const OVERSCAN_PX = 600;
/** The visible part is followed in steps of this size, so a small scroll draws nothing anew. */
const STEP_PX = 128;

/** The attribute that names a drawn row's key, on the element whose height is the row's. */
export const ROW_KEY_ATTRIBUTE = "data-row-key";

interface View {
  /** The visible part's top in the list's own coordinates, rounded down to a step. */
  top: number;
  /** The visible part's height; 0 where the page has no layout. */
  height: number;
}

/** How far below the page's top `element`'s box lies, whatever is scrolled. */
function layoutTop(element: HTMLElement): number {
  let top = 0;
  for (let at: Element | null = element; at instanceof HTMLElement; at = at.offsetParent) top += at.offsetTop;
  return top;
}

/** The heights of the rows drawn so far, by key; `version` counts the changes. */
class MeasuredHeights<R extends { key: string }> {
  private readonly heights = new Map<string, number>();
  /** Rows drawn but not measured yet, at the height that the space around them was taken with. */
  private readonly guessed = new Map<string, number>();
  version = 0;

  private stacked: {
    rows: readonly R[];
    guess: (row: R) => number;
    version: number;
    tops: Float64Array;
  } | null = null;

  /** The tops of `rows`, each at its measured height or else its guess; worked out again only after a change. */
  tops(rows: readonly R[], guess: (row: R) => number): Float64Array {
    const last = this.stacked;
    if (last && last.rows === rows && last.guess === guess && last.version === this.version) return last.tops;
    const tops = rowTops(rows.map((row) => this.heights.get(row.key) ?? guess(row)));
    this.stacked = { rows, guess, version: this.version, tops };
    return tops;
  }

  drawnAt(key: string, guess: number): void {
    if (!this.heights.has(key)) this.guessed.set(key, guess);
  }

  /** Records a row's height; answers the height it was taken at before (undefined when none). */
  set(key: string, height: number): number | undefined {
    const before = this.heights.get(key) ?? this.guessed.get(key);
    this.guessed.delete(key);
    if (this.heights.get(key) !== height) {
      this.heights.set(key, height);
      this.version += 1;
    }
    return before;
  }
}

/**
 * The window of `rows` to draw inside `scroller` for the list element `list` (other content may
 * stand above the list in the scroller). Rows not yet drawn are taken at `guess`'s height; every
 * drawn row carries its key in `data-row-key` and is measured, and a row above the visible part
 * that turns out taller or shorter than it was taken to be moves the scroll position by the
 * difference, so that what is in sight stays where it is. Where the page has no layout, the
 * window's height stands for the visible part's.
 */
export function useRowWindow<R extends { key: string }>(
  rows: readonly R[],
  guess: (row: R) => number,
  scroller: HTMLElement | null,
  list: RefObject<HTMLElement | null>,
): RowWindow {
  const [measured] = useState(() => new MeasuredHeights<R>());
  // Set to the heights' version after each measuring, so that the next drawing uses them.
  const [, setVersion] = useState(0);
  const [view, setView] = useState<View>({ top: 0, height: 0 });
  const rowObserver = useRef<ResizeObserver | null>(null);

  // The visible part follows scrolling and resizing; every drawn row is measured.
  useLayoutEffect(() => {
    const inner = list.current;
    if (!scroller || !inner) return undefined;
    const follow = () => {
      const listTop = layoutTop(inner) - layoutTop(scroller) - scroller.clientTop;
      const top = Math.max(0, Math.floor((scroller.scrollTop - listTop) / STEP_PX) * STEP_PX);
      const height = scroller.clientHeight;
      setView((now) => (now.top === top && now.height === height ? now : { top, height }));
    };
    follow();
    scroller.addEventListener("scroll", follow, { passive: true });
    if (typeof ResizeObserver === "undefined") return () => scroller.removeEventListener("scroll", follow);
    const resized = new ResizeObserver(follow);
    resized.observe(scroller);
    rowObserver.current = new ResizeObserver((entries) => {
      for (const entry of entries) {
        const row = entry.target;
        const key = row.getAttribute(ROW_KEY_ATTRIBUTE);
        const box = row.getBoundingClientRect();
        if (key === null || !row.isConnected || box.height === 0) continue;
        const before = measured.set(key, box.height);
        if (before !== undefined && box.top < scroller.getBoundingClientRect().top)
          scroller.scrollTop += box.height - before;
      }
      setVersion(measured.version);
    });
    return () => {
      scroller.removeEventListener("scroll", follow);
      resized.disconnect();
      rowObserver.current?.disconnect();
      rowObserver.current = null;
    };
  }, [scroller, list, measured]);

  const tops = measured.tops(rows, guess);
  const height = view.height || window.innerHeight;
  const shown = rowWindow(tops, view.top - OVERSCAN_PX, view.top + height + STEP_PX + OVERSCAN_PX);

  useLayoutEffect(() => {
    const observer = rowObserver.current;
    const inner = list.current;
    if (!observer || !inner) return undefined;
    for (const row of rows.slice(shown.start, shown.end)) measured.drawnAt(row.key, guess(row));
    const drawn = inner.querySelectorAll(`[${ROW_KEY_ATTRIBUTE}]`);
    for (const row of drawn) observer.observe(row);
    return () => {
      for (const row of drawn) observer.unobserve(row);
    };
  });

  return shown;
}

// Which of a list's stacked rows reach into a band of it, found from the rows' heights.

/** The rows to draw, `start` to `end` (exclusive), and the space that those before and after take. */
export interface RowWindow {
  start: number;
  end: number;
  before: number;
  after: number;
}

/** Where each row of `heights` begins when they are stacked; the last entry is the whole height. */
export function rowTops(heights: readonly number[]): Float64Array {
  const tops = new Float64Array(heights.length + 1);
  for (let i = 0; i < heights.length; i++) tops[i + 1] = tops[i]! + heights[i]!;
  return tops;
}

/** The first row that ends below `y`; the row count when none does. */
function firstEndingBelow(tops: Float64Array, y: number): number {
  let lo = 0;
  let hi = tops.length - 1;
  while (lo < hi) {
    const mid = (lo + hi) >> 1;
    if (tops[mid + 1]! > y) hi = mid;
    else lo = mid + 1;
  }
  return lo;
}

/**
 * The rows of `tops` (from `rowTops`) that reach into the band from `top` to `bottom`, measured
 * from the first row's top; at least one row when there are any, the last one for a band below
 * them all.
 */
export function rowWindow(tops: Float64Array, top: number, bottom: number): RowWindow {
  const count = tops.length - 1;
  if (count === 0) return { start: 0, end: 0, before: 0, after: 0 };
  const start = Math.min(firstEndingBelow(tops, top), count - 1);
  const end = Math.max(start + 1, Math.min(count, firstEndingBelow(tops, bottom) + 1));
  return { start, end, before: tops[start]!, after: tops[count]! - tops[end]! };
}

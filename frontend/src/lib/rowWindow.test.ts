import { describe, expect, it } from "vitest";
import { rowTops, rowWindow } from "./rowWindow";

describe("rowWindow", () => {
  // Rows of 10, 20, 30 and 40 px: tops 0, 10, 30, 60, the whole 100.
  const tops = rowTops([10, 20, 30, 40]);

  it.each([
    ["the whole list", -50, 500, { start: 0, end: 4, before: 0, after: 0 }],
    ["a band inside the second row", 12, 25, { start: 1, end: 2, before: 10, after: 70 }],
    ["a band from the second row's top into the third", 10, 31, { start: 1, end: 3, before: 10, after: 40 }],
    ["a band that ends where the third row begins", 0, 30, { start: 0, end: 3, before: 0, after: 40 }],
    ["a band that begins where the first row ends", 10, 11, { start: 1, end: 2, before: 10, after: 70 }],
    ["a band below every row", 400, 900, { start: 3, end: 4, before: 60, after: 0 }],
    ["a band above every row", -90, -10, { start: 0, end: 1, before: 0, after: 90 }],
  ])("%s", (_, top, bottom, expected) => {
    expect(rowWindow(tops, top, bottom)).toEqual(expected);
  });

  it("draws nothing of an empty list", () => {
    expect(rowWindow(rowTops([]), 0, 100)).toEqual({ start: 0, end: 0, before: 0, after: 0 });
  });

  it("finds the rows of a band deep in a long list", () => {
    const long = rowTops(Array.from({ length: 100_000 }, () => 100));
    expect(rowWindow(long, 5_000_050, 5_000_950)).toEqual({
      start: 50_000,
      end: 50_010,
      before: 5_000_000,
      after: 100 * 49_990,
    });
  });
});

import { describe, expect, it } from "vitest";
import { parseLeadingDecimal } from "./decimal";

describe("parseLeadingDecimal", () => {
  it.each([
    ["12abc", 12],
    ["1e5", 100000],
    ["  -3.5 hp", -3.5],
    ["+.25", 0.25],
    ["7.", 7],
    ["1180", 1180],
    ["2e", 2],
    ["1e-2x", 0.01],
    ["0x1F", 0],
    ["", null],
    ["   ", null],
    ["abc", null],
    ["-", null],
    [".", null],
    ["Infinity", null],
    ["1e999", null],
  ])("reads %j as %j", (text, expected) => {
    expect(parseLeadingDecimal(text)).toBe(expected);
  });
});

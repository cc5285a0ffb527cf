import { describe, expect, it } from "vitest";
import { nixieDigits, parseLeadingWholeNumber } from "./nixie";

describe("nixieDigits", () => {
  it.each([
    [1234, "001234"],
    [1_234_567, "234567"],
    [2_000_000, "000000"],
    [-5, "000000"],
    [12.5, "0012.5"],
    [0, "000000"],
  ])("shows %d as %s", (value, shown) => {
    expect(nixieDigits(value).join("")).toBe(shown);
    expect(nixieDigits(value)).toHaveLength(6);
  });
});

describe("parseLeadingWholeNumber", () => {
  it.each([
    ["1e5", 1],
    ["12.9", 12],
    ["-42abc", -42],
    ["+7", 7],
    ["999999", 999999],
    ["", null],
    ["abc", null],
    ["-", null],
  ])("reads %j as %j", (text, expected) => {
    expect(parseLeadingWholeNumber(text)).toBe(expected);
  });
});

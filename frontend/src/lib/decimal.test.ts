import { describe, expect, it } from "vitest";
import { parseLeadingDecimal, readTypedNumber } from "./decimal";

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

describe("readTypedNumber", () => {
  const number = (value: number) => ({ kind: "number", value });
  const notANumber = (text: string) => ({ kind: "not-a-number", message: `"${text}" is not a number.` });

  it.each([
    ["95,399", number(95_399)],
    ["1,234,567", number(1_234_567)],
    [" -12,000 ", number(-12_000)],
    ["+1,000", number(1000)],
    ["12abc", number(12)],
    ["1e5", number(100_000)],
    ["95,39x", notANumber("95,39x")],
    ["95,39", notANumber("95,39")],
    ["1234,567", notANumber("1234,567")],
    ["1,234.5", notANumber("1,234.5")],
    [",5", notANumber(",5")],
    ["abc", notANumber("abc")],
    ["", { kind: "blank" }],
    ["   ", { kind: "blank" }],
  ])("reads %j with the lenient decimal reading", (text, expected) => {
    expect(readTypedNumber(text, parseLeadingDecimal)).toEqual(expected);
  });

  it("reads text without a comma by the field's own reading", () => {
    expect(readTypedNumber("12.9", (text) => Number.parseInt(text, 10))).toEqual(number(12));
  });
});

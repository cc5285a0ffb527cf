import { describe, expect, it } from "vitest";
import { counterAddress, switchAddress } from "./pointerBase";

describe("reading pointer_base", () => {
  it.each<[string, number | null, number | null]>([
    ["0x1A2B", 6699, 6699],
    ["0X1a2b", 6699, 6699],
    ["1234", 1234, 4660],
    ["0", 0, 0],
    ["junk", null, null],
    ["", null, null],
    ["0x", null, null],
    ["  42", 42, 66],
    ["-5", -5, -5],
    ["12ab", 12, 0x12ab],
    ["ff", null, 255],
    ["0x7FF6A0001000", 0x7ff6a0001000, 0x7ff6a0001000],
  ])("%j: a switch freezes at %j, a counter writes at %j", (text, forSwitch, forCounter) => {
    expect(switchAddress(text)).toBe(forSwitch);
    expect(counterAddress(text)).toBe(forCounter);
  });
});

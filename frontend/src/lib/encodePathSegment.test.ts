import { describe, expect, it } from "vitest";
import { encodePathSegment } from "./encodePathSegment";

describe("encodePathSegment", () => {
  it.each([
    ["palworld_2", "palworld_2"],
    ["a/b?c", "a%2Fb%3Fc"],
    ["x#y%z w", "x%23y%25z%20w"],
    ["Tom's (v2)*!", "Tom%27s%20%28v2%29%2A%21"],
    ["-._~", "-._~"],
    ["é", "%C3%A9"],
    ["", ""],
  ])("encodes %j as %j", (text, expected) => {
    expect(encodePathSegment(text)).toBe(expected);
  });
});

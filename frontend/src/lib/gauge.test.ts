import { describe, expect, it } from "vitest";
import { gaugeStepDown, gaugeStepUp, needleAngle } from "./gauge";

describe("gauge steps", () => {
  it.each([
    ["down from 1.1", gaugeStepDown(1.1, 0.25, 0.5), 0.85],
    ["up from 1.1", gaugeStepUp(1.1, 0.25, 5), 1.35],
    ["down from 1.35", gaugeStepDown(1.35, 0.25, 0.5), 1.1],
    ["up from 0.1 by 0.2", gaugeStepUp(0.1, 0.2, 5), 0.3],
    ["up at the maximum", gaugeStepUp(5, 0.25, 5), 5],
    ["down at the minimum", gaugeStepDown(0.5, 0.25, 0.5), 0.5],
    ["up from beyond the maximum", gaugeStepUp(10, 0.25, 5), 5],
    ["down from beyond the maximum", gaugeStepDown(10, 0.25, 0.5), 9.75],
  ])("%s", (_, actual, expected) => {
    expect(actual).toBe(expected);
  });
});

describe("needleAngle", () => {
  it.each([
    [0.5, 0.5, 5, -120],
    [5, 0.5, 5, 120],
    [2.75, 0.5, 5, 0],
    [10, 0.5, 5, 120],
    [-3, 0.5, 5, -120],
    [3, 3, 3, -120],
  ])("of %d between %d and %d is %d", (value, min, max, angle) => {
    expect(needleAngle(value, min, max)).toBeCloseTo(angle, 9);
  });
});

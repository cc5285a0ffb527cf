import { describe, expect, it } from "vitest";
import { alignedDelay, slotOffset, STEP_MS } from "./stepTicks";

describe("alignedDelay", () => {
  it.each([
    [0, 0, 0],
    [333, 0, 0],
    [333, -215, 0],
    [1_234.5, -17, 125],
    [90_000, 40, 125],
    [90_000, 40, 249],
    [125, 0, 0],
  ])("an animation started at %d ms with delay %d steps at %d ms into each step", (start, delay, offset) => {
    const moved = alignedDelay(start, delay, offset);
    // Its steps fall where timeline time minus start and delay is a multiple of a step.
    const stepsAt = (((start + moved) % STEP_MS) + STEP_MS) % STEP_MS;
    expect(stepsAt).toBeCloseTo(offset, 6);
    expect(Math.abs(moved - delay)).toBeLessThanOrEqual(STEP_MS / 2);
  });
});

describe("slotOffset", () => {
  it.each([
    ["<span id='g'></span>", 0],
    ["<div data-step-slot='0'><span id='g'></span></div>", 0],
    ["<aside data-step-slot='1'><div><span id='g'></span></div></aside>", STEP_MS / 2],
    ["<div data-step-slot='x'><span id='g'></span></div>", 0],
  ])("%s steps at %d ms", (html, offset) => {
    document.body.innerHTML = html;
    expect(slotOffset(document.getElementById("g")!)).toBeCloseTo(offset, 6);
  });
});

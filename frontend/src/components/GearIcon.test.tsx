import { describe, expect, it } from "vitest";
import { alignedTurnDelay } from "./GearIcon";

describe("alignedTurnDelay", () => {
  it.each([
    [0, 30_000],
    [1_234, 30_000],
    [45_000, 30_000],
    [29_999, 22_000],
    [100_001, 22_000],
  ])("a gear made at %d ms stands where a gear made at 0 does (turn of %d ms)", (madeAt, turnMs) => {
    const delay = Number.parseFloat(alignedTurnDelay(madeAt, turnMs));
    for (const later of [madeAt, madeAt + 500, madeAt + 31_000]) {
      const intoTurn = (later - madeAt - delay) % turnMs;
      expect(intoTurn).toBe(later % turnMs);
    }
  });
});

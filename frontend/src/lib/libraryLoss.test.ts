import { describe, expect, it } from "vitest";
import { BuiltInCatalogue } from "../data/builtInCatalogue";
import type { TrainerManifest } from "../types/records";
import { describeLoss, reinstallLoss, resetLoss } from "./libraryLoss";

const forged = (n: number) => ({
  id: `custom_${n}`,
  name: "F",
  category: "c",
  cheat_type: "toggle",
  is_enabled: false,
});
const palworld = () => structuredClone(BuiltInCatalogue.find((t) => t.id === "palworld") as TrainerManifest);

describe("describeLoss", () => {
  it.each([
    [{ imported: 0, downloaded: 0, forged: 0 }, null],
    [{ imported: 1, downloaded: 0, forged: 0 }, "1 imported trainer"],
    [{ imported: 0, downloaded: 3, forged: 1 }, "3 downloaded trainers and 1 forged cheat"],
    [
      { imported: 2, downloaded: 1, forged: 5 },
      "2 imported trainers, 1 downloaded trainer and 5 forged cheats",
    ],
  ])("%j reads %j", (loss, text) => {
    expect(describeLoss(loss)).toBe(text);
  });
});

describe("resetLoss", () => {
  it("counts a built-in trainer in another version as downloaded, and not the shipped one", () => {
    const changed = { ...palworld(), version: "9.9.9" };
    expect(resetLoss([palworld(), changed])).toEqual({ imported: 0, downloaded: 1, forged: 0 });
  });

  it("counts a built-in trainer holding a value too deep to be written as downloaded", () => {
    let deep: unknown = [];
    for (let i = 0; i < 100_000; i += 1) deep = [deep];
    const trainer = palworld();
    trainer.cheats[0]!.value = deep as number;
    expect(resetLoss([trainer])).toEqual({ imported: 0, downloaded: 1, forged: 0 });
  });

  it("counts forged cheats in a built-in trainer without counting the trainer", () => {
    const trainer = palworld();
    trainer.cheats.push(forged(1), forged(2));
    expect(resetLoss([trainer])).toEqual({ imported: 0, downloaded: 0, forged: 2 });
  });
});

describe("reinstallLoss", () => {
  it("counts the forged cheats of that id that the new record lacks", () => {
    const stored = palworld();
    stored.cheats.push(forged(1), forged(2));
    const record = { ...palworld(), cheats: [forged(2)] };
    expect(reinstallLoss([stored, { ...palworld(), id: "other", cheats: [forged(3)] }], record)).toEqual({
      imported: 0,
      downloaded: 0,
      forged: 1,
    });
  });
});

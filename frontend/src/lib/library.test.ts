import { describe, expect, it } from "vitest";
import { BuiltInCatalogue } from "../data/builtInCatalogue";
import type { CheatItem, TrainerManifest } from "../types/records";
import { addForgedCheat, deleteTrainer, installTrainer, resetTrainer } from "./library";

function trainer(id: string, title = id): TrainerManifest {
  return { id, title, executable: `${id}.exe`, version: "1", author: "a", cheats: [] };
}

const cheat: CheatItem = {
  id: "forged_1",
  name: "Infinite Gold",
  category: "Wealth & Commerce",
  cheat_type: "toggle",
  is_enabled: false,
};

const ids = (library: TrainerManifest[]) => library.map((entry) => entry.id);

describe("installTrainer", () => {
  it.each([
    ["a new id goes to the top", trainer("new"), ["new", "a", "b", "a"]],
    ["a known id keeps every place it holds", { ...trainer("a"), version: "2" }, ["a", "b", "a"]],
  ])("%s", (_, record, expected) => {
    const installed = installTrainer([trainer("a"), trainer("b"), trainer("a")], record);
    expect(ids(installed)).toEqual(expected);
    expect(installed.filter((entry) => entry.id === record.id).every((entry) => entry === record)).toBe(true);
  });
});

describe("deleteTrainer", () => {
  it("removes every entry of the id", () => {
    expect(ids(deleteTrainer([trainer("a"), trainer("b"), trainer("a")], "a"))).toEqual(["b"]);
  });
});

describe("resetTrainer", () => {
  it("puts the built-in record back in place of every entry of that id", () => {
    const builtIn = BuiltInCatalogue[0]!;
    const changed = { ...builtIn, cheats: [] };
    const result = resetTrainer([trainer("x"), changed, changed], builtIn.id);
    expect(result?.trainers).toEqual([trainer("x"), builtIn, builtIn]);
    expect(result?.selected).toEqual(builtIn);
  });

  it("answers null for an id without a built-in record", () => {
    expect(resetTrainer([trainer("mine")], "mine")).toBeNull();
  });
});

describe("addForgedCheat", () => {
  it("appends the cheat to the trainer whose title differs only in case", () => {
    const library = [trainer("a", "Alpha"), trainer("elden", "Elden Ring"), trainer("elden", "Elden Ring")];
    const result = addForgedCheat(library, cheat, "ELDEN ring", 1);
    expect(ids(result.trainers)).toEqual(["a", "elden", "elden"]);
    expect(result.selected.cheats).toEqual([cheat]);
    expect(result.trainers[1]).toBe(result.selected);
    expect(library[1]!.cheats).toEqual([]);
  });

  it.each([
    ["Hollow Knight", "hollowknight.exe"],
    ["Tab\tand\u00a0wide space", "tabandwidespace.exe"],
    ["Already.exe", "already.exe.exe"],
  ])("puts a new trainer for %j at the top with the executable %j", (title, executable) => {
    const result = addForgedCheat([trainer("a")], cheat, title, 1735689600000);
    expect(result.trainers[0]).toEqual({
      id: "game_1735689600000",
      title,
      executable,
      version: "1.0.0",
      author: "You (Pistonveil Alchemist)",
      cheats: [cheat],
    });
    expect(result.selected).toBe(result.trainers[0]);
  });
});

import { describe, expect, it } from "vitest";
import { SIMULATED_PROCESSES } from "../api/simulator";
import { BuiltInCatalogue } from "../data/builtInCatalogue";
import type { ProcessInfo, TrainerManifest } from "../types/records";
import { executableStem, findAutoAttach } from "./autoAttach";

function trainer(id: string, executable: string): TrainerManifest {
  return { id, title: id, executable, version: "1", author: "a", cheats: [] };
}

function processes(...names: string[]): ProcessInfo[] {
  return names.map((name, i) => ({ pid: 100 + i, name, title: name, memory_mb: 1 }));
}

describe("executableStem", () => {
  it.each([
    ["Palworld-Win64-Shipping.exe", "palworld-win64-shipping"],
    ["game.EXE.exe", "game.exe"],
    [".exe", ""],
    ["", ""],
    [undefined, ""],
  ])("of %j is %j", (executable, stem) => {
    expect(executableStem(executable)).toBe(stem);
  });
});

describe("findAutoAttach", () => {
  it("attaches the simulator's list to bg3.exe for the built-in library", () => {
    const found = findAutoAttach(
      BuiltInCatalogue,
      SIMULATED_PROCESSES.map((p) => ({ ...p })),
    );
    expect(found?.pid).toBe(6540);
    expect(found?.trainer.id).toBe("baldurs_gate_3");
  });

  it.each([
    ["the stem inside a longer name", [trainer("x", "Game.exe")], processes("steam.exe", "MyGame.exe"), 101],
    [
      "library order before list order",
      [trainer("b", "b.exe"), trainer("a", "a.exe")],
      processes("a.exe", "b.exe"),
      101,
    ],
    ["palworld by its own words", [trainer("palworld", "Other.exe")], processes("Pal-Win64.exe"), 100],
    ["palworld by its name inside", [trainer("palworld", "Other.exe")], processes("xPALWORLDx.exe"), 100],
    [
      "no process for an empty stem, the next trainer's instead",
      [trainer("x", ".exe"), trainer("e", ""), trainer("g", "bg3.exe")],
      processes("steam.exe", "bg3.exe"),
      101,
    ],
    ["nothing when no trainer finds a process", [trainer("x", "Game.exe")], processes("steam.exe"), null],
    [
      "the palworld words only for that id",
      [trainer("pal_world", "Other.exe")],
      processes("Palworld.exe"),
      null,
    ],
    ["nothing for an empty list", [trainer("x", ".exe")], [], null],
  ])("finds %s", (_, trainers, list, pid) => {
    expect(findAutoAttach(trainers, list)?.pid ?? null).toBe(pid);
  });
});

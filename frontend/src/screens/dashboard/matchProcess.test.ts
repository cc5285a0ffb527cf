import { describe, expect, it } from "vitest";
import type { ProcessInfo, TrainerManifest } from "../../types/records";
import { matchProcess } from "./matchProcess";

// Fields that match no process of the tables below unless a case sets them.
function trainer(fields: Partial<TrainerManifest>): TrainerManifest {
  return {
    id: "t",
    title: "Zq",
    executable: "zq_none.exe",
    version: "1",
    author: "a",
    cheats: [],
    ...fields,
  };
}

function listOf(...names: string[]): ProcessInfo[] {
  return names.map((name, i) => ({ pid: 100 + i, name, title: name, memory_mb: 1 }));
}

describe("matchProcess", () => {
  it.each<[string, Partial<TrainerManifest>, string[], string | null]>([
    [
      "the executable stem inside a longer name",
      { executable: "Game.exe" },
      ["steam.exe", "MyGAME.exe"],
      "MyGAME.exe",
    ],
    ["an empty executable: no process", { executable: "" }, ["steam.exe", "bg3.exe"], null],
    ["an executable of just .exe: no process", { executable: ".exe" }, ["steam.exe"], null],
    [
      "the title's first word of 4 letters",
      { title: "Dark Souls III" },
      ["steam.exe", "xDARKx.exe"],
      "xDARKx.exe",
    ],
    ["a title that is one word", { title: "Starfield" }, ["Starfield-Beta.exe"], "Starfield-Beta.exe"],
    ["no first word of 3 letters", { title: "Far Cry 6" }, ["far.exe", "farcry.exe"], null],
    ["no first word 'the'", { title: "The Elder Scrolls V: Skyrim Special Edition" }, ["theme.exe"], null],
    ["palworld by its name inside", { id: "palworld" }, ["MyPalworld.exe"], "MyPalworld.exe"],
    ["palworld by pal-win inside", { id: "my_palworld" }, ["x-pal-win64.exe"], "x-pal-win64.exe"],
    [
      "palworld by a name that begins with pal",
      { id: "palworld" },
      ["apal.exe", "Palette.exe"],
      "Palette.exe",
    ],
    ["the id as stored, case and all", { id: "Palworld" }, ["Palworld.exe"], null],
    ["elden by eldenring", { id: "elden_ring" }, ["elden.exe", "EldenRing.exe"], "EldenRing.exe"],
    [
      "cyberpunk by cyberpunk2077",
      { id: "cyberpunk2077" },
      ["cyberpunk.exe", "Cyberpunk2077.exe"],
      "Cyberpunk2077.exe",
    ],
    ["baldurs by bg3", { id: "baldurs_gate_3" }, ["bg3_dx11.exe"], "bg3_dx11.exe"],
    ["baldurs by baldur", { id: "baldurs_gate_3" }, ["Baldur.exe"], "Baldur.exe"],
    [
      "the first of two matches in list order",
      { executable: "game.exe" },
      ["game-a.exe", "game-b.exe"],
      "game-a.exe",
    ],
    ["nothing in an empty list", { executable: "" }, [], null],
  ])("finds %s", (_, fields, names, expected) => {
    expect(matchProcess(trainer(fields), listOf(...names))?.name ?? null).toBe(expected);
  });

  it("finds nothing for no trainer", () => {
    expect(matchProcess(null, listOf("steam.exe"))).toBeNull();
  });
});

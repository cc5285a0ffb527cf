import { describe, expect, it } from "vitest";
import type { CheatItem, MemoryMatch } from "../../types/records";
import { forgeCheat, type ForgeInput } from "./forgeCheat";

const candidate: MemoryMatch = {
  address: 0x7ff6a1b2c3d0,
  prev_value: 1000,
  current_value: 990,
  data_type: "Float",
};

const base: ForgeInput = {
  mechanicId: "money",
  cheatName: "Infinite Gold / Currency",
  control: "nixiecounter",
  candidates: [candidate, { ...candidate, address: 0x10 }],
  signature: "E8 03 00 00 ?? 00",
  targetGame: "Elden Ring",
  nowMs: 1735689600000,
};

describe("forgeCheat", () => {
  it("builds the whole cheat switched off and without a patch", () => {
    expect(forgeCheat(base)).toStrictEqual<CheatItem>({
      id: "custom_1735689600000",
      name: "Infinite Gold / Currency",
      description: "Forged via Alchemist Wizard for Elden Ring",
      category: "Wealth & Commerce",
      cheat_type: "nixiecounter",
      hotkey: "F5",
      is_enabled: false,
      aob: "E8 03 00 00 ?? 00",
      pointer_base: "0x7ff6a1b2c3d0",
      value: 999999,
    });
  });

  it.each<[string, Partial<ForgeInput>, Partial<CheatItem>]>([
    ["an empty name", { cheatName: "" }, { name: "Custom Cheat" }],
    ["health", { mechanicId: "health" }, { category: "Vigor & Defense" }],
    ["ammo", { mechanicId: "ammo" }, { category: "Arsenal & Supplies" }],
    ["speed", { mechanicId: "speed" }, { category: "Locomotion & Physics" }],
    ["an unknown mechanic", { mechanicId: "stamina" }, { category: "Locomotion & Physics" }],
    ["a gauge", { control: "gauge" }, { cheat_type: "gauge", value: 2 }],
  ])("with %s", (_, change, expected) => {
    expect(forgeCheat({ ...base, ...change })).toMatchObject(expected);
  });

  it.each<[string, Partial<ForgeInput>, (keyof CheatItem)[]]>([
    ["a switch", { control: "toggle" }, ["value", "patch_enable"]],
    ["no signature", { signature: null }, ["aob"]],
    ["no candidate", { candidates: [] }, ["pointer_base"]],
  ])("leaves fields out for %s", (_, change, absent) => {
    const cheat = forgeCheat({ ...base, ...change });
    for (const key of absent) expect(cheat).not.toHaveProperty(key);
  });
});

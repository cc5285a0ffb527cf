import { describe, expect, it } from "vitest";
import type { CheatItem } from "../../types/records";
import { categoryBlocks, categoryLook, cheatCardView } from "./cheatView";

function cheat(fields: Partial<CheatItem> & { id: string }): CheatItem {
  return { name: fields.id, category: "", cheat_type: "toggle", is_enabled: false, ...fields };
}

describe("categoryBlocks", () => {
  it("orders blocks by first occurrence and puts a missing category under General Mechanics", () => {
    const cheats = [
      cheat({ id: "a", category: "Wealth & Commerce" }),
      cheat({ id: "b", category: "" }),
      cheat({ id: "c", category: "Wealth & Commerce" }),
      { id: "d", name: "d", cheat_type: "toggle", is_enabled: false } as CheatItem,
      cheat({ id: "e", category: "Vigor & Defense" }),
    ];
    expect(categoryBlocks(cheats).map((block) => [block.category, block.cheats.map((c) => c.id)])).toEqual([
      ["Wealth & Commerce", ["a", "c"]],
      ["General Mechanics", ["b", "d"]],
      ["Vigor & Defense", ["e"]],
    ]);
  });
});

describe("categoryLook", () => {
  it.each([
    ["Vigor & Defense", "shield", "text-steampunk-brassLight"],
    ["Team DEFENSE", "shield", "text-steampunk-brassLight"],
    ["Arsenal & Supplies", "flame", "text-steampunk-copperLight"],
    ["Wealth & Commerce", "coins", "text-steampunk-gold"],
    ["Locomotion & Physics", "wind", "text-steampunk-aether"],
    ["Defense Physics", "shield", "text-steampunk-brassLight"],
    ["General Mechanics", "sparkles", "text-steampunk-brass"],
  ])("%s takes %s", (category, icon, colorClass) => {
    expect(categoryLook(category)).toEqual({ icon, colorClass });
  });
});

describe("cheatCardView", () => {
  it.each<[string, Partial<CheatItem>, ReturnType<typeof cheatCardView>]>([
    [
      "a gauge with only its value",
      { cheat_type: "gauge", value: 2 },
      { kind: "gauge", label: "x", value: 2, min: 0.5, max: 5, step: 0.25 },
    ],
    [
      "a gauge with nulls and zeros",
      { cheat_type: "gauge", value: null, min_value: 0, max_value: 10, step: null },
      { kind: "gauge", label: "x", value: 1, min: 0, max: 10, step: 0.25 },
    ],
    [
      "a counter without a value",
      { cheat_type: "nixiecounter" },
      { kind: "counter", label: "x", value: 999999 },
    ],
    ["a counter at 0", { cheat_type: "nixiecounter", value: 0 }, { kind: "counter", label: "x", value: 0 }],
    ["a toggle", { cheat_type: "toggle", is_enabled: true }, { kind: "switch", label: "x", checked: true }],
    ["a button action", { cheat_type: "buttonaction" }, { kind: "switch", label: "x", checked: false }],
    ["any other kind", { cheat_type: "slider" }, { kind: "switch", label: "x", checked: false }],
    [
      "texts passed on",
      { description: "Never dies.", hotkey: "Num 1" },
      { kind: "switch", label: "x", description: "Never dies.", hotkey: "Num 1", checked: false },
    ],
    ["empty texts as none", { description: "", hotkey: "" }, { kind: "switch", label: "x", checked: false }],
  ])("shows %s", (_, fields, view) => {
    const shown = cheatCardView(cheat({ id: "c", name: "x", ...fields }));
    expect(JSON.parse(JSON.stringify(shown))).toEqual(view);
  });
});

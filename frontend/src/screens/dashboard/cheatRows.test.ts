import { describe, expect, it } from "vitest";
import type { CheatItem } from "../../types/records";
import { cheatRows, guessedRowHeight } from "./cheatRows";
import { categoryBlocks } from "./cheatView";

const cheat = (id: string, category: string, cheat_type = "toggle"): CheatItem => ({
  id,
  name: id,
  category,
  cheat_type,
  is_enabled: false,
});

const cheats = [
  cheat("a1", "Vigor"),
  cheat("b1", "Wealth", "nixiecounter"),
  cheat("a2", "Vigor", "gauge"),
  cheat("a3", "Vigor"),
];

/** Each row as its block's category and the ids it holds ("#" for a heading). */
function shape(columns: number) {
  const blocks = categoryBlocks(cheats);
  return cheatRows(blocks, columns).map((row) =>
    row.kind === "heading"
      ? `# ${blocks[row.block]!.category}`
      : `${row.cheats.map((item) => item.id).join(" ")}${row.last ? " (last)" : ""}`,
  );
}

describe("cheatRows", () => {
  it.each([
    [1, ["# Vigor", "a1", "a2", "a3 (last)", "# Wealth", "b1 (last)"]],
    [2, ["# Vigor", "a1 a2", "a3 (last)", "# Wealth", "b1 (last)"]],
  ])("lays each block out %d card(s) wide under its heading", (columns, expected) => {
    expect(shape(columns)).toEqual(expected);
  });

  it("keeps a row's key while the cheats in it change", () => {
    const before = cheatRows(categoryBlocks(cheats), 1).map((row) => row.key);
    const renamed = cheats.map((item) => ({ ...item, name: `${item.name}!`, is_enabled: true }));
    expect(cheatRows(categoryBlocks(renamed), 1).map((row) => row.key)).toEqual(before);
    expect(new Set(before).size).toBe(before.length);
  });

  it("takes a row of two cards at the taller one's height, a block's last row with the gap below it", () => {
    const [, pair, last] = cheatRows(categoryBlocks(cheats), 2);
    const alone = cheatRows(categoryBlocks([cheat("g", "Vigor", "gauge"), cheat("x", "Vigor")]), 1)[1]!;
    expect(guessedRowHeight(pair!)).toBe(guessedRowHeight(alone));
    expect(guessedRowHeight(last!)).toBeGreaterThan(
      guessedRowHeight(cheatRows(categoryBlocks(cheats), 1)[1]!),
    );
  });
});

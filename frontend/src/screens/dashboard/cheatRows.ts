// A trainer's cheats as the rows the panel stacks: each block's heading, then its cards a row at a time.
import type { CheatItem } from "../../types/records";
import { cardKind, type CategoryBlock } from "./cheatView";

export type CheatRow =
  | { kind: "heading"; key: string; block: number }
  /** `first` is the index in its block of the row's first cheat. */
  | { kind: "cards"; key: string; block: number; first: number; cheats: CheatItem[]; last: boolean };

/**
 * The rows of `blocks` laid out `columns` cards wide: each block's heading, then its cheats in list
 * order, `columns` to a row, the block's last row marked. A row's key names its place, so it stays
 * the same while the cheats in it change.
 */
export function cheatRows(blocks: readonly CategoryBlock[], columns: number): CheatRow[] {
  const rows: CheatRow[] = [];
  blocks.forEach((block, b) => {
    rows.push({ kind: "heading", key: `${columns}:${b}`, block: b });
    for (let first = 0; first < block.cheats.length; first += columns) {
      rows.push({
        kind: "cards",
        key: `${columns}:${b}:${first}`,
        block: b,
        first,
        cheats: block.cheats.slice(first, first + columns),
        last: first + columns >= block.cheats.length,
      });
    }
  });
  return rows;
}

// Heights as rows usually come out, the gap below them included.
const HEADING_PX = 41;
const CARD_PX = { switch: 98, gauge: 124, counter: 148 } as const;
const BLOCK_GAP_PX = 12;

/** The height a row is taken to have until it has been drawn. */
export function guessedRowHeight(row: CheatRow): number {
  if (row.kind === "heading") return HEADING_PX;
  let tallest = 0;
  for (const cheat of row.cheats) tallest = Math.max(tallest, CARD_PX[cardKind(cheat)]);
  return row.last ? tallest + BLOCK_GAP_PX : tallest;
}

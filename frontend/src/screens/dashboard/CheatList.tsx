// A trainer's cheats by category, drawn only near the visible part of the panel that scrolls them.
import { useMemo, useRef } from "react";
import { Icon } from "../../components/Icon";
import { useMatchesMedia } from "../../hooks/useMatchesMedia";
import { ROW_KEY_ATTRIBUTE, useRowWindow } from "../../hooks/useRowWindow";
import type { CheatItem } from "../../types/records";
import { CheatCard, type CheatHandlers } from "./CheatCard";
import { cheatRows, guessedRowHeight, type CheatRow } from "./cheatRows";
import { categoryBlocks, categoryLook, type CategoryBlock } from "./cheatView";

interface Props extends CheatHandlers {
  cheats: readonly CheatItem[];
  /** The element that scrolls the list; null until it is drawn. */
  scroller: HTMLElement | null;
}

/** Two cards to a row on extra-large windows, as the style sheet's `xl` width. */
const WIDE_WINDOW = "(min-width: 80rem)";

function CategoryHeading({ block }: { block: CategoryBlock }) {
  const look = categoryLook(block.category);
  return (
    <h3 className="flex items-center gap-2 border-b border-steampunk-border pb-2">
      <Icon name={look.icon} size={16} className={look.colorClass} />
      <span className="font-display text-sm font-bold tracking-[0.18em] text-steampunk-parchment uppercase">
        {block.category}
      </span>
      <span className="ml-auto rounded border border-steampunk-border bg-steampunk-darkest px-1.5 py-px font-mono text-[10px] text-steampunk-textMuted">
        {block.cheats.length} Controls
      </span>
    </h3>
  );
}

/** The drawn rows, grouped by the block they belong to. */
function byBlock(rows: readonly CheatRow[]): CheatRow[][] {
  const groups: CheatRow[][] = [];
  for (const row of rows) {
    const group = groups[groups.length - 1];
    if (group && group[0]!.block === row.block) group.push(row);
    else groups.push([row]);
  }
  return groups;
}

export function CheatList({ cheats, scroller, ...handlers }: Props) {
  const columns = useMatchesMedia(WIDE_WINDOW) ? 2 : 1;
  const blocks = useMemo(() => categoryBlocks(cheats), [cheats]);
  const rows = useMemo(() => cheatRows(blocks, columns), [blocks, columns]);
  const list = useRef<HTMLDivElement>(null);
  const shown = useRowWindow(rows, guessedRowHeight, scroller, list);
  return (
    <div ref={list} className="mt-6">
      <div style={{ height: shown.before }} />
      {byBlock(rows.slice(shown.start, shown.end)).map((group) => {
        const block = blocks[group[0]!.block]!;
        return (
          <section key={group[0]!.block} aria-label={block.category}>
            {group.map((row) =>
              row.kind === "heading" ? (
                <div key={row.key} {...{ [ROW_KEY_ATTRIBUTE]: row.key }} className="pb-3">
                  <CategoryHeading block={block} />
                </div>
              ) : (
                <div
                  key={row.key}
                  {...{ [ROW_KEY_ATTRIBUTE]: row.key }}
                  className={`grid gap-3 ${columns === 2 ? "grid-cols-2" : "grid-cols-1"} ${row.last ? "pb-6" : "pb-3"}`}
                >
                  {row.cheats.map((cheat, i) => (
                    <CheatCard key={`${cheat.id}-${row.first + i}`} cheat={cheat} {...handlers} />
                  ))}
                </div>
              ),
            )}
          </section>
        );
      })}
      <div style={{ height: shown.after }} />
    </div>
  );
}

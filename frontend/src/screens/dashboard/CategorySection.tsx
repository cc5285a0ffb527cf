// One category of a trainer's cheats: its heading with icon and count, then its cards.
import { Icon } from "../../components/Icon";
import { CheatCard, type CheatHandlers } from "./CheatCard";
import { categoryLook, type CategoryBlock } from "./cheatView";

interface Props extends CheatHandlers {
  block: CategoryBlock;
}

export function CategorySection({ block, ...handlers }: Props) {
  const look = categoryLook(block.category);
  return (
    <section aria-label={block.category}>
      <h3 className="mb-3 flex items-center gap-2 border-b border-steampunk-border pb-2">
        <Icon name={look.icon} size={16} className={look.colorClass} />
        <span className="font-display text-sm font-bold tracking-[0.18em] text-steampunk-parchment uppercase">
          {block.category}
        </span>
        <span className="ml-auto rounded border border-steampunk-border bg-steampunk-darkest px-1.5 py-px font-mono text-[10px] text-steampunk-textMuted">
          {block.cheats.length} Controls
        </span>
      </h3>
      <div className="grid grid-cols-1 gap-3 xl:grid-cols-2">
        {block.cheats.map((cheat, i) => (
          <CheatCard key={`${cheat.id}-${i}`} cheat={cheat} {...handlers} />
        ))}
      </div>
    </section>
  );
}

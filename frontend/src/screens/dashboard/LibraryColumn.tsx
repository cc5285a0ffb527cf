// The dashboard's left column: the game library with its search box and the two library buttons.
import { Icon } from "../../components/Icon";
import { SearchBox } from "../../components/SearchBox";
import type { ProcessInfo, TrainerManifest } from "../../types/records";
import { LibraryEntry } from "./LibraryEntry";
import { passesSearch } from "./librarySearch";
import { matchProcess } from "./matchProcess";

interface Props {
  trainers: TrainerManifest[];
  shownTrainerId: string | null;
  processes: ProcessInfo[];
  search: string;
  onSearch: (text: string) => void;
  onChoose: (trainer: TrainerManifest) => void;
  onDelete?: (trainer: TrainerManifest) => void;
  onOpenCloud: () => void;
  onResetAll?: () => void;
  onForge: () => void;
}

export function LibraryColumn({
  trainers,
  shownTrainerId,
  processes,
  search,
  onSearch,
  onChoose,
  onDelete,
  onOpenCloud,
  onResetAll,
  onForge,
}: Props) {
  const shown = trainers.filter((trainer) => passesSearch(trainer, search));
  return (
    <aside
      aria-label="Game Library"
      className="flex h-full w-80 shrink-0 flex-col border-r-2 border-steampunk-brassDark/70 bg-steampunk-dark/85"
    >
      <div className="flex items-center justify-between gap-2 border-b border-steampunk-border px-4 py-3">
        <h2 className="font-display text-sm font-bold tracking-[0.2em] text-steampunk-brass uppercase">
          Game Library
        </h2>
        <span className="rounded-full border border-steampunk-brassDark bg-steampunk-darkest px-2 py-0.5 font-mono text-[10px] font-semibold text-steampunk-brassLight">
          {trainers.length} Installed
        </span>
      </div>

      <div className="px-3 py-3">
        <SearchBox
          value={search}
          onChange={onSearch}
          label="Search installed games"
          placeholder="Search installed games..."
          size="small"
        />
      </div>

      <div className="min-h-0 flex-1 overflow-y-auto px-3 pb-3">
        {shown.length > 0 ? (
          <ul className="space-y-2">
            {shown.map((trainer, i) => (
              <LibraryEntry
                key={`${trainer.id}-${i}`}
                trainer={trainer}
                isShown={trainer.id === shownTrainerId}
                isRunning={matchProcess(trainer, processes) !== null}
                onChoose={() => onChoose(trainer)}
                onDelete={onDelete ? () => onDelete(trainer) : undefined}
              />
            ))}
          </ul>
        ) : (
          <div className="flex flex-col items-center gap-2 px-2 py-8 text-center">
            <p className="text-sm text-steampunk-textMuted">No game matches &quot;{search}&quot;</p>
            <button
              type="button"
              onClick={onOpenCloud}
              className="font-display text-sm font-bold text-steampunk-aether underline-offset-4 hover:underline"
            >
              Search in Aether Cloud
            </button>
          </div>
        )}
      </div>

      <div className="space-y-2 border-t border-steampunk-border bg-steampunk-darkest/60 p-3">
        {onResetAll ? (
          <button
            type="button"
            title="Reset all games to clean official Vextor datasets"
            onClick={onResetAll}
            className="flex w-full items-center justify-center gap-2 rounded-md border border-steampunk-amber/50 bg-steampunk-darkest px-3 py-2 font-mono text-xs font-semibold text-steampunk-amber transition-colors hover:border-steampunk-amber hover:bg-steampunk-amber/10"
          >
            <Icon name="rotate-ccw" size={14} />
            Reset Library to Vextor
          </button>
        ) : null}
        <button
          type="button"
          onClick={onForge}
          className="flex w-full items-center justify-center gap-2 rounded-md bg-linear-to-r from-steampunk-copper to-steampunk-brass px-3 py-2.5 font-display text-sm font-bold tracking-wider text-steampunk-darkest uppercase shadow-[0_2px_8px_#c86b2a59] transition-[filter] hover:brightness-110"
        >
          <Icon name="sparkles" size={16} />
          Forge Custom Cheat
        </button>
      </div>
    </aside>
  );
}

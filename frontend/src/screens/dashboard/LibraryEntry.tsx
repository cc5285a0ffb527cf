// One trainer of the game library: cover or gear, title, executable, cheat count, running mark.
import { useRef } from "react";
import { GearIcon } from "../../components/GearIcon";
import { Icon } from "../../components/Icon";
import { useAlignSteps } from "../../hooks/useAlignSteps";
import { usePauseOffscreen } from "../../hooks/usePauseOffscreen";
import type { TrainerManifest } from "../../types/records";
import { cheatsOf } from "./cheatView";

interface Props {
  trainer: TrainerManifest;
  isShown: boolean;
  isRunning: boolean;
  onChoose: () => void;
  /** Absent when the library cannot delete; then no delete button is drawn. */
  onDelete?: () => void;
}

export function LibraryEntry({ trainer, isShown, isRunning, onChoose, onDelete }: Props) {
  const title = String(trainer.title ?? "");
  // The cover's gear and running mark move only while the entry is in sight.
  const cover = useRef<HTMLDivElement>(null);
  usePauseOffscreen(cover);
  useAlignSteps(cover);
  return (
    <li className="group relative">
      <button
        type="button"
        onClick={onChoose}
        aria-current={isShown ? "true" : undefined}
        className={`flex w-full items-center gap-3 rounded-lg border p-2 pr-9 text-left transition-colors ${
          isShown
            ? "border-steampunk-brass bg-steampunk-card shadow-[0_0_12px_#d4a34326]"
            : "border-steampunk-border/60 bg-steampunk-panel/60 hover:border-steampunk-brassDark hover:bg-steampunk-panel"
        }`}
      >
        <div
          ref={cover}
          className="relative flex h-14 w-12 shrink-0 items-center justify-center overflow-hidden rounded-md border border-steampunk-brassDark/60 bg-steampunk-darkest"
        >
          {trainer.cover_url ? (
            <img src={trainer.cover_url} alt={title} className="h-full w-full object-cover" />
          ) : (
            <GearIcon size={22} />
          )}
          {isRunning ? (
            <span
              data-part="running-dot"
              className="absolute top-1 right-1 h-2 w-2 animate-pulse rounded-full bg-steampunk-aether shadow-[0_0_6px_#00e5a3]"
            />
          ) : null}
        </div>
        <div className="min-w-0 flex-1">
          <div
            className={`truncate font-display text-sm font-bold ${
              isShown ? "text-steampunk-brassLight" : "text-steampunk-parchment"
            }`}
          >
            {title}
          </div>
          <div className="truncate font-mono text-[10px] text-steampunk-textMuted">{trainer.executable}</div>
          <div className="mt-1 flex items-center gap-2">
            <span className="rounded border border-steampunk-brassDark/60 bg-steampunk-darkest px-1.5 py-px font-mono text-[10px] text-steampunk-brass">
              {cheatsOf(trainer).length} Cheats
            </span>
            {isRunning ? (
              <span className="font-mono text-[10px] font-semibold text-steampunk-aether">● Running</span>
            ) : null}
          </div>
        </div>
      </button>
      {onDelete ? (
        <button
          type="button"
          title={`Delete ${title}`}
          aria-label={`Delete ${title}`}
          onClick={onDelete}
          className="absolute top-2 right-2 rounded p-1 text-steampunk-textMuted opacity-0 transition-opacity group-hover:opacity-100 hover:bg-red-950/60 hover:text-red-400 focus-visible:opacity-100"
        >
          <Icon name="trash-2" size={14} />
        </button>
      ) : null}
    </li>
  );
}

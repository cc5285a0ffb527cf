// The panel of one trainer: its header plate with status and buttons, then its cheats by category.
import { useState } from "react";
import { GearIcon } from "../../components/GearIcon";
import { Icon } from "../../components/Icon";
import type { ProcessInfo, TrainerManifest } from "../../types/records";
import type { CheatHandlers } from "./CheatCard";
import { CheatList } from "./CheatList";
import { cheatsOf } from "./cheatView";

interface Props extends CheatHandlers {
  trainer: TrainerManifest;
  /** The trainer's running game, which the status line follows. */
  process: ProcessInfo | null;
  /** Absent when this trainer cannot be reset; then the button is not drawn. */
  onReset?: () => void;
  onDelete?: () => void;
  onForge: () => void;
}

const plateButton =
  "flex items-center gap-2 rounded-md border bg-steampunk-darkest px-3 py-1.5 font-display text-sm font-bold transition-colors";

/** The version after a "v", unless the record's version already begins with one. */
const versionText = (version: string) => (/^v/i.test(version) ? version : `v${version}`);

export function TrainerPanel({ trainer, process, onReset, onDelete, onForge, ...handlers }: Props) {
  const cheats = cheatsOf(trainer);
  // The list follows this element's scrolling once it exists.
  const [scroller, setScroller] = useState<HTMLDivElement | null>(null);
  return (
    // Its gear steps half a step apart from the header's and the library's, far from it.
    <div ref={setScroller} data-step-slot="1" className="h-full min-w-0 flex-1 overflow-y-auto p-6">
      <header className="brass-plate relative overflow-hidden rounded-xl p-6">
        <div className="pointer-events-none absolute -top-10 -right-10 opacity-20">
          <GearIcon size={160} />
        </div>
        <div className="relative">
          <span className="inline-flex flex-wrap items-center gap-2 rounded border border-steampunk-brassDark bg-steampunk-darkest/80 px-2 py-0.5 font-mono text-[11px] font-semibold tracking-wider uppercase">
            <span className="text-steampunk-brassLight">{versionText(trainer.version)}</span>
            <span className="text-steampunk-textMuted">
              {trainer.author} • {cheats.length} Controls
            </span>
          </span>
          <h1 className="mt-3 font-display text-4xl leading-tight font-black tracking-wide text-steampunk-parchment drop-shadow-[0_2px_2px_#000000cc]">
            {trainer.title}
          </h1>
          <p className="mt-2 flex flex-wrap items-center gap-x-2 gap-y-1 font-mono text-xs text-steampunk-textMuted">
            <span>
              Executable: <span className="text-steampunk-brassLight">{trainer.executable}</span>
            </span>
            <span className="text-steampunk-brassDark">•</span>
            <span>Status: </span>
            {process ? (
              <span className="flex items-center gap-1.5 font-semibold text-steampunk-aether">
                <Icon name="cpu" size={13} className="animate-pulse" />
                {` Attached to ${process.name} (PID ${process.pid})`}
              </span>
            ) : (
              <span className="font-semibold text-steampunk-amber">
                ○ Waiting for {trainer.executable} to launch...
              </span>
            )}
          </p>
          <div className="mt-5 flex flex-wrap gap-2">
            {onReset ? (
              <button
                type="button"
                title="Reload pristine official cheat list for this game"
                onClick={onReset}
                className={`${plateButton} border-steampunk-amber/50 text-steampunk-amber hover:border-steampunk-amber hover:bg-steampunk-amber/10`}
              >
                <Icon name="rotate-ccw" size={14} />
                Reset to Vextor
              </button>
            ) : null}
            {onDelete ? (
              <button
                type="button"
                title="Delete this game trainer"
                onClick={onDelete}
                className={`${plateButton} border-red-800/70 text-red-400 hover:border-red-500 hover:bg-red-950/50`}
              >
                <Icon name="trash-2" size={14} />
                Delete
              </button>
            ) : null}
            <button
              type="button"
              onClick={onForge}
              className={`${plateButton} border-steampunk-brassDark text-steampunk-parchment hover:border-steampunk-brass hover:text-steampunk-brassLight`}
            >
              <Icon name="wand-sparkles" size={14} className="text-steampunk-amber" />
              Custom Forge Wizard
            </button>
          </div>
        </div>
      </header>

      {/* Another trainer's rows have other heights. */}
      <CheatList key={trainer.id} cheats={cheats} scroller={scroller} {...handlers} />
    </div>
  );
}

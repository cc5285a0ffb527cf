// What the panel shows when no trainer is chosen.
import { GearIcon } from "../../components/GearIcon";

export function EmptyPanel() {
  return (
    // Its gear steps half a step apart from the header's and the library's, far from it.
    <div
      data-step-slot="1"
      className="flex h-full min-w-0 flex-1 flex-col items-center justify-center gap-4 p-6 text-center"
    >
      <GearIcon size={64} />
      <h1 className="font-display text-2xl font-bold text-steampunk-parchment">No Game Selected</h1>
      <p className="max-w-md text-sm text-steampunk-textMuted">
        Select an existing game from the left library or search across 2,984 games in the Aether Cloud tab.
      </p>
    </div>
  );
}

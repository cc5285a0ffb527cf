// The forge wizard: a guided three-step scan that forges a new cheat.
import type { CheatItem, ProcessInfo, TrainerManifest } from "../types/records";

export interface Props {
  processes: ProcessInfo[];
  selectedPid: number | null;
  onSelectPid: (pid: number | null) => void;
  onCheatCreated: (cheat: CheatItem, gameTitle: string) => void;
  trainers: TrainerManifest[];
  /** The game chosen when the wizard was opened for one; absent when opened from its tab. */
  targetGame?: string;
}

export function ForgeWizard({ targetGame }: Props) {
  return (
    <section className="flex h-full items-center justify-center font-display text-steampunk-textMuted">
      Alchemist Wizard{targetGame ? ` — ${targetGame}` : ""}
    </section>
  );
}

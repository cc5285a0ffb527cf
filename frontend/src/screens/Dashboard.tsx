// The dashboard: the game library and one trainer's cheat cards.
import type { ProcessInfo, TrainerManifest } from "../types/records";

export interface Props {
  trainers: TrainerManifest[];
  selectedTrainer: TrainerManifest | null;
  onSelectTrainer: (trainer: TrainerManifest) => void;
  selectedPid: number | null;
  onSelectPid: (pid: number | null) => void;
  processes: ProcessInfo[];
  onOpenWizardForGame: (title: string) => void;
  onOpenCloud: () => void;
  onResetGame?: (id: string) => void;
  onResetAllGames?: () => void;
  onDeleteGame?: (id: string) => void;
}

export function Dashboard({ selectedTrainer }: Props) {
  return (
    <section className="flex h-full items-center justify-center font-display text-steampunk-textMuted">
      {selectedTrainer ? selectedTrainer.title : "No Game Selected"}
    </section>
  );
}

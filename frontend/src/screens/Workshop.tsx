// The workshop: the memory scanner and the cheat-table importer.
import type { ProcessInfo, TrainerManifest } from "../types/records";

export interface Props {
  processes: ProcessInfo[];
  selectedPid: number | null;
  onImportTrainer: (trainer: TrainerManifest) => void;
}

export function Workshop(_props: Props) {
  return (
    <section className="flex h-full items-center justify-center font-display text-steampunk-textMuted">
      Workshop
    </section>
  );
}

// The catalogue browser: the service's trainers, searched, paged and installed.
import type { TrainerManifest } from "../types/records";

export interface Props {
  onInstallTrainer: (trainer: TrainerManifest) => void;
  localTrainers: TrainerManifest[];
}

export function CloudBrowser(_props: Props) {
  return (
    <section className="flex h-full items-center justify-center font-display text-steampunk-textMuted">
      Aether Cloud
    </section>
  );
}

// The root's own choice of a target: the first library trainer whose game is running.
import type { ProcessInfo, TrainerManifest } from "../types/records";

/** The executable lower-cased with its first ".exe" removed; empty when there is no text. */
export function executableStem(executable: unknown): string {
  return typeof executable === "string" ? executable.toLowerCase().replace(".exe", "") : "";
}

/**
 * Whether a lower-cased process name contains the trainer's executable stem. An empty stem (no
 * executable, an empty one or just ".exe") names no game, so it matches no process.
 */
export function nameHasStem(trainer: TrainerManifest, name: string): boolean {
  const stem = executableStem(trainer.executable);
  return stem !== "" && name.includes(stem);
}

function trainerFindsProcess(trainer: TrainerManifest, processName: string): boolean {
  const name = processName.toLowerCase();
  if (nameHasStem(trainer, name)) return true;
  return trainer.id === "palworld" && (name.includes("palworld") || name.startsWith("pal"));
}

export interface Attachment {
  pid: number;
  trainer: TrainerManifest;
}

/**
 * Walks the library in order and answers the first trainer with the first process, in list order,
 * whose lower-cased name contains the trainer's non-empty executable stem (the trainer "palworld" also takes
 * a name containing "palworld" or beginning with "pal"). Answers null when none matches.
 */
export function findAutoAttach(trainers: TrainerManifest[], processes: ProcessInfo[]): Attachment | null {
  for (const trainer of trainers) {
    const process = processes.find((candidate) => trainerFindsProcess(trainer, String(candidate.name)));
    if (process) return { pid: process.pid, trainer };
  }
  return null;
}

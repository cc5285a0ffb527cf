// The root's own choice of a target: the first library trainer whose game is running.
import type { ProcessInfo, TrainerManifest } from "../types/records";

/** The executable lower-cased with its first ".exe" removed; empty when there is no text. */
export function executableStem(executable: unknown): string {
  return typeof executable === "string" ? executable.toLowerCase().replace(".exe", "") : "";
}

function trainerFindsProcess(trainer: TrainerManifest, processName: string): boolean {
  const name = processName.toLowerCase();
  if (typeof trainer.executable === "string" && name.includes(executableStem(trainer.executable)))
    return true;
  return trainer.id === "palworld" && (name.includes("palworld") || name.startsWith("pal"));
}

export interface Attachment {
  pid: number;
  trainer: TrainerManifest;
}

/**
 * Walks the library in order and answers the first trainer with the first process, in list order,
 * whose lower-cased name contains the trainer's executable stem (the trainer "palworld" also takes
 * a name containing "palworld" or beginning with "pal"). Answers null when none matches.
 */
export function findAutoAttach(trainers: TrainerManifest[], processes: ProcessInfo[]): Attachment | null {
  for (const trainer of trainers) {
    const process = processes.find((candidate) => trainerFindsProcess(trainer, String(candidate.name)));
    if (process) return { pid: process.pid, trainer };
  }
  return null;
}

// The library's search filter.
import type { TrainerManifest } from "../../types/records";

/** An entry passes when its title or executable, lower-cased, holds the text lower-cased (not trimmed). */
export function passesSearch(trainer: TrainerManifest, search: string): boolean {
  const wanted = search.toLowerCase();
  return [trainer.title, trainer.executable].some((field) =>
    String(field ?? "")
      .toLowerCase()
      .includes(wanted),
  );
}

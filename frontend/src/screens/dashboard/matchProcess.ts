// Which running process is a trainer's game: the dashboard's matching rule.
import { nameHasStem } from "../../lib/autoAttach";
import type { ProcessInfo, TrainerManifest } from "../../types/records";

/** The title lower-cased and cut at its first blank. */
function titleFirstWord(title: unknown): string {
  return (
    String(title ?? "")
      .toLowerCase()
      .split(" ", 1)[0] ?? ""
  );
}

function nameMatches(trainer: TrainerManifest, name: string): boolean {
  if (nameHasStem(trainer, name)) return true;
  const firstWord = titleFirstWord(trainer.title);
  if (firstWord.length > 3 && name.includes(firstWord)) return true;
  // Ids as stored, matched against the names these games' processes are known to carry.
  const id = String(trainer.id ?? "");
  if (
    id.includes("palworld") &&
    (name.includes("palworld") || name.includes("pal-win") || name.startsWith("pal"))
  )
    return true;
  if (id.includes("elden") && name.includes("eldenring")) return true;
  if (id.includes("cyberpunk") && name.includes("cyberpunk2077")) return true;
  return id.includes("baldurs") && (name.includes("bg3") || name.includes("baldur"));
}

/**
 * The first process of `processes`, in list order, whose lower-cased name contains the trainer's
 * non-empty executable stem, or its title's first word when that is longer than 3 characters, or one of the
 * names its id's game is known by. Null for no trainer or when nothing matches.
 */
export function matchProcess(
  trainer: TrainerManifest | null | undefined,
  processes: readonly ProcessInfo[],
): ProcessInfo | null {
  if (!trainer) return null;
  return processes.find((process) => nameMatches(trainer, String(process.name ?? "").toLowerCase())) ?? null;
}

// What the player would lose to a library reset or a reinstall, and the question asked first.
import { BuiltInCatalogue } from "../data/builtInCatalogue";
import type { CheatItem, TrainerManifest } from "../types/records";
import { FORGED_TRAINER_AUTHOR } from "./library";

/** The author the core's table import gives every trainer it makes. */
export const IMPORTED_TRAINER_AUTHOR = "Imported from Cheat Engine";
/** The wizard gives every cheat it forges an id of this prefix and the time. */
export const FORGED_CHEAT_ID_PREFIX = "custom_";

/** Counts of the player's own work that a change would remove. */
export interface Loss {
  imported: number;
  downloaded: number;
  forged: number;
}

const cheatsOf = (trainer: TrainerManifest): CheatItem[] =>
  Array.isArray(trainer.cheats) ? trainer.cheats : [];

const isForgedCheat = (cheat: CheatItem) =>
  typeof cheat.id === "string" && cheat.id.startsWith(FORGED_CHEAT_ID_PREFIX);

/** Whether two records have the same JSON text; one too deep to be written is another record. */
function sameRecord(a: TrainerManifest, b: TrainerManifest): boolean {
  try {
    return JSON.stringify(a) === JSON.stringify(b);
  } catch {
    return false;
  }
}

/**
 * What putting the whole built-in catalogue in place of `library` removes: trainers from the
 * table import, trainers from elsewhere (a download, or a built-in trainer replaced by another
 * version), and forged cheats wherever they are. A forged trainer counts by its cheats.
 */
export function resetLoss(library: readonly TrainerManifest[]): Loss {
  const loss: Loss = { imported: 0, downloaded: 0, forged: 0 };
  for (const trainer of library) {
    const cheats = cheatsOf(trainer);
    const forged = cheats.filter(isForgedCheat).length;
    loss.forged += forged;
    const builtIn = BuiltInCatalogue.find((record) => record.id === trainer.id);
    if (builtIn) {
      const own =
        forged > 0 ? { ...trainer, cheats: cheats.filter((cheat) => !isForgedCheat(cheat)) } : trainer;
      if (!sameRecord(own, builtIn)) loss.downloaded += 1;
    } else if (trainer.author === IMPORTED_TRAINER_AUTHOR) {
      loss.imported += 1;
    } else if (trainer.author !== FORGED_TRAINER_AUTHOR) {
      loss.downloaded += 1;
    }
  }
  return loss;
}

/** The forged cheats of the library's entries of `record`'s id that installing `record` removes. */
export function reinstallLoss(library: readonly TrainerManifest[], record: TrainerManifest): Loss {
  const kept = new Set(cheatsOf(record).map((cheat) => cheat.id));
  let forged = 0;
  for (const trainer of library) {
    if (trainer.id !== record.id) continue;
    forged += cheatsOf(trainer).filter((cheat) => isForgedCheat(cheat) && !kept.has(cheat.id)).length;
  }
  return { imported: 0, downloaded: 0, forged };
}

/**
 * What removing every entry of that id takes of the player's own work: a trainer from the table
 * import, and forged cheats. A download is not counted, since it can be downloaded again.
 */
export function deleteLoss(library: readonly TrainerManifest[], id: string): Loss {
  const loss: Loss = { imported: 0, downloaded: 0, forged: 0 };
  for (const trainer of library) {
    if (trainer.id !== id) continue;
    if (trainer.author === IMPORTED_TRAINER_AUTHOR) loss.imported += 1;
    loss.forged += cheatsOf(trainer).filter(isForgedCheat).length;
  }
  return loss;
}

const counted = (count: number, one: string, many: string) => `${count} ${count === 1 ? one : many}`;

/** "2 imported trainers and 1 forged cheat", or null when nothing would be lost. */
export function describeLoss(loss: Loss): string | null {
  const parts: string[] = [];
  if (loss.imported > 0) parts.push(counted(loss.imported, "imported trainer", "imported trainers"));
  if (loss.downloaded > 0) parts.push(counted(loss.downloaded, "downloaded trainer", "downloaded trainers"));
  if (loss.forged > 0) parts.push(counted(loss.forged, "forged cheat", "forged cheats"));
  if (parts.length === 0) return null;
  const last = parts.pop() as string;
  return parts.length > 0 ? `${parts.join(", ")} and ${last}` : last;
}

export const lossQuestions = {
  resetAll: (lost: string) => `Reset the library to the built-in trainers? ${lost} will be removed.`,
  reinstall: (title: string, lost: string) =>
    `Reinstall ${title} from the catalogue? ${lost} will be removed.`,
  resetOne: (title: string, lost: string) =>
    `Reset ${title} to its built-in trainer? ${lost} will be removed.`,
  delete: (title: string, lost: string) => `Delete ${title} from the library? ${lost} will be removed.`,
};

/**
 * True when the change may go ahead: nothing of the player's would be lost, or the web view's
 * confirmation, naming what would be, was accepted.
 */
export function mayLose(loss: Loss, question: (lost: string) => string): boolean {
  const lost = describeLoss(loss);
  return lost === null || window.confirm(question(lost));
}

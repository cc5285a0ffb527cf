// Changes to the trainer library, each answering a new list and leaving the old one untouched.
import { BuiltInCatalogue } from "../data/builtInCatalogue";
import type { CheatItem, TrainerManifest } from "../types/records";

export const FORGED_TRAINER_AUTHOR = "You (Pistonveil Alchemist)";

/** Puts `record` at the front when its id is new, else in place of every entry of that id. */
export function installTrainer(library: TrainerManifest[], record: TrainerManifest): TrainerManifest[] {
  if (!library.some((entry) => entry.id === record.id)) return [record, ...library];
  return library.map((entry) => (entry.id === record.id ? record : entry));
}

/** Removes every entry of that id. */
export function deleteTrainer(library: TrainerManifest[], id: string): TrainerManifest[] {
  return library.filter((entry) => entry.id !== id);
}

/** The built-in record of that id as a fresh copy, or null when the catalogue has none. */
export function builtInTrainer(id: string): TrainerManifest | null {
  const record = BuiltInCatalogue.find((entry) => entry.id === id);
  return record ? structuredClone(record) : null;
}

/** The built-in "palworld" record, else the first built-in record, else null; a fresh copy. */
export function defaultSelectedTrainer(): TrainerManifest | null {
  const record = BuiltInCatalogue.find((entry) => entry.id === "palworld") ?? BuiltInCatalogue[0];
  return record ? structuredClone(record) : null;
}

export interface LibraryChange {
  trainers: TrainerManifest[];
  selected: TrainerManifest;
}

/**
 * Replaces every entry of that id by its built-in record, which becomes the selection; null when
 * the built-in catalogue has no record of that id (the library then stays as it is).
 */
export function resetTrainer(library: TrainerManifest[], id: string): LibraryChange | null {
  const record = builtInTrainer(id);
  if (!record) return null;
  return { trainers: library.map((entry) => (entry.id === id ? record : entry)), selected: record };
}

/** A trainer of the user's own for a game the library does not hold, with its one cheat. */
export function makeForgedTrainer(gameTitle: string, cheat: CheatItem, nowMs: number): TrainerManifest {
  return {
    id: `game_${nowMs}`,
    title: gameTitle,
    executable: `${gameTitle.toLowerCase().replace(/\s/g, "")}.exe`,
    version: "1.0.0",
    author: FORGED_TRAINER_AUTHOR,
    cheats: [cheat],
  };
}

/**
 * Appends the cheat to the first entry whose title equals `gameTitle` ignoring case (the copy
 * replaces every entry of that id), or puts a new trainer for the game at the front.
 */
export function addForgedCheat(
  library: TrainerManifest[],
  cheat: CheatItem,
  gameTitle: string,
  nowMs: number,
): LibraryChange {
  const wanted = gameTitle.toLowerCase();
  const match = library.find((entry) => String(entry.title).toLowerCase() === wanted);
  if (!match) {
    const created = makeForgedTrainer(gameTitle, cheat, nowMs);
    return { trainers: [created, ...library], selected: created };
  }
  const updated: TrainerManifest = { ...match, cheats: [...(match.cheats ?? []), cheat] };
  return {
    trainers: library.map((entry) => (entry.id === match.id ? updated : entry)),
    selected: updated,
  };
}

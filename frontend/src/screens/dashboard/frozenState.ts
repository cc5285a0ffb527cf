// A trainer's switches as the core's freezer holds them, so a value still frozen shows its switch on.
import type { TrainerManifest } from "../../types/records";
import { hasFreezeAddress } from "./cheatActions";
import { cardKind, cheatsOf } from "./cheatView";

/** The ids in the freezer's answer, or null when the answer is no list of frozen values. */
export function frozenIds(answer: unknown): ReadonlySet<string> | null {
  if (!Array.isArray(answer)) return null;
  const ids = new Set<string>();
  for (const entry of answer as unknown[]) {
    const id: unknown = typeof entry === "object" && entry !== null ? (entry as { id?: unknown }).id : null;
    if (typeof id === "string") ids.add(id);
  }
  return ids;
}

/**
 * The trainer with its switches set from the freezer: a switch whose id is frozen shows on, one
 * that freezes at an address but is not frozen shows off, and any other keeps its state, since a
 * byte patch leaves no trace in the freezer. Cheats that `keep` names are left as they are.
 */
export function withFrozenState(
  trainer: TrainerManifest,
  frozen: ReadonlySet<string>,
  keep: (cheatId: string) => boolean,
): TrainerManifest {
  let changed = false;
  const cheats = cheatsOf(trainer).map((cheat) => {
    if (keep(cheat.id) || cardKind(cheat) !== "switch") return cheat;
    const on = frozen.has(cheat.id) ? true : hasFreezeAddress(cheat) ? false : cheat.is_enabled;
    if (on === cheat.is_enabled) return cheat;
    changed = true;
    return { ...cheat, is_enabled: on };
  });
  return changed ? { ...trainer, cheats } : trainer;
}

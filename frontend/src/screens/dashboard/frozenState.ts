// A trainer's switches as the core's freezer holds them, so a value still frozen shows its switch on.
import type { ProcessInfo, TrainerManifest } from "../../types/records";
import { hasFreezeAddress } from "./cheatActions";
import { cardKind, cheatsOf } from "./cheatView";

/** What the freezer holds, split by whether the process it writes into is still listed. */
export interface FreezerState {
  /** Ids of the values held for a listed process. */
  held: ReadonlySet<string>;
  /** Ids of the values held for a process that is gone, which hold nothing any more. */
  orphaned: readonly string[];
}

/**
 * Reads the freezer's answer against the process list; null when the answer is no list of frozen
 * values. With an empty list (none asked for yet) every value counts as held.
 */
export function readFreezer(answer: unknown, processes: readonly ProcessInfo[]): FreezerState | null {
  if (!Array.isArray(answer)) return null;
  const listed = new Set(processes.map((process) => process.pid));
  const held = new Set<string>();
  const orphaned: string[] = [];
  for (const entry of answer as unknown[]) {
    if (typeof entry !== "object" || entry === null) continue;
    const { id, pid } = entry as { id?: unknown; pid?: unknown };
    if (typeof id !== "string") continue;
    if (processes.length > 0 && typeof pid === "number" && !listed.has(pid)) orphaned.push(id);
    else held.add(id);
  }
  return { held, orphaned };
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

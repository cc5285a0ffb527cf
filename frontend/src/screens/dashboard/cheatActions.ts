// What switching a cheat and setting a counter send to the core, and the toast each reports.
import { CommandApi } from "../../api/commandApi";
import { errorText } from "../../api/invokeCommand";
import type { CheatItem, PatchRecord } from "../../types/records";
import type { CheatCardView } from "./cheatView";
import { counterAddress, switchAddress } from "./pointerBase";
import { DashboardPatches, type PatchStore } from "./patchStore";
import { success, toastTexts, warn, type Toast } from "./toast";

/** The value a switch freezes when the cheat has none (absent, null or 0). */
export const DEFAULT_FROZEN_VALUE = 999999;

function nonEmpty(text: string | null | undefined): text is string {
  return typeof text === "string" && text !== "";
}

function isPatchRecord(answer: unknown): answer is PatchRecord {
  return (
    typeof answer === "object" &&
    answer !== null &&
    typeof (answer as PatchRecord).address === "number" &&
    Array.isArray((answer as PatchRecord).original_bytes) &&
    Array.isArray((answer as PatchRecord).patch_bytes)
  );
}

/** True when the command answers true; false when it answers anything else or fails. */
async function answersTrue(send: () => Promise<unknown>): Promise<boolean> {
  try {
    return (await send()) === true;
  } catch {
    return false;
  }
}

/** The target process, as the messages name it. */
export interface Target {
  pid: number;
  name: string;
}

/**
 * Whether the address lies in the process's memory: one read of 4 bytes answers a value. The
 * freezer takes any address and the core answers a write with no more than false, so only a read
 * tells a value that is really held from one that is not.
 */
async function isReadable(pid: number, address: number): Promise<boolean> {
  try {
    return (await CommandApi.readMemory(pid, address, 4)) !== null;
  } catch {
    return false;
  }
}

/** The address a switch freezes at: its `pointer_base` when that reads as a number greater than 0. */
function freezeAddress(cheat: CheatItem): number | null {
  const address = nonEmpty(cheat.pointer_base) ? switchAddress(cheat.pointer_base) : null;
  return address !== null && address > 0 ? address : null;
}

/** Whether switching the cheat on freezes a value. */
export function hasFreezeAddress(cheat: CheatItem): boolean {
  return freezeAddress(cheat) !== null;
}

/**
 * Whether a cheat's control has anything in the game to act on. A switch needs a byte patch (its
 * pattern and patch bytes) or a freeze address; a gauge a pattern or such an address; a counter a
 * `pointer_base` that reads as a hexadecimal address (0 included), the only place it writes to.
 */
export function hasMemoryLocation(cheat: CheatItem, kind: CheatCardView["kind"]): boolean {
  switch (kind) {
    case "switch":
      return (nonEmpty(cheat.aob) && nonEmpty(cheat.patch_enable)) || hasFreezeAddress(cheat);
    case "gauge":
      return nonEmpty(cheat.aob) || hasFreezeAddress(cheat);
    case "counter":
      return nonEmpty(cheat.pointer_base) && counterAddress(cheat.pointer_base) !== null;
  }
}

export interface SwitchOnOutcome {
  /** False when the cheat had something to apply and nothing of it took effect. */
  active: boolean;
  toast: Toast;
}

/**
 * Applies the cheat's byte patch (unless a patch of it is still kept for this process; one kept for
 * another process is undone there first), keeping the answered
 * PatchRecord with the pid, then freezes its value at a `pointer_base` greater than 0. A freeze
 * address that the process cannot read applies nothing: whatever is frozen under the cheat's id
 * is released and the outcome is inactive, naming the address. Never rejects: when the cheat had
 * something to apply and every part failed it answers inactive with the first failure's text; a
 * cheat with nothing to apply answers active.
 */
export async function switchCheatOn(
  trainerId: string,
  cheat: CheatItem,
  target: Target,
  patches: PatchStore = DashboardPatches,
): Promise<SwitchOnOutcome> {
  const { pid } = target;
  const address = freezeAddress(cheat);
  if (address !== null && !(await isReadable(pid, address))) {
    await answersTrue(() => CommandApi.unfreezeValue(cheat.id));
    const reason = toastTexts.notInMemory(address, target.name);
    return { active: false, toast: warn(toastTexts.notActivated(cheat.name, reason)) };
  }

  let attempted = false;
  let tookEffect = false;
  let failure: string | undefined;

  if (nonEmpty(cheat.aob) && nonEmpty(cheat.patch_enable)) {
    attempted = true;
    const kept = patches.get(trainerId, cheat.id);
    if (kept && kept.pid !== pid) {
      // The switch now drives another process (the game restarted, or another one is picked):
      // the old patch is undone where it was made, as far as that process still exists.
      patches.take(trainerId, cheat.id);
      await answersTrue(() => CommandApi.revertAoBPatch(kept.pid, kept.record));
    }
    // A patch still in force is not applied over itself: its record keeps the game's own bytes.
    if (patches.get(trainerId, cheat.id)) {
      tookEffect = true;
    } else {
      try {
        const answer = await CommandApi.applyAoBPatch(pid, cheat.aob, cheat.patch_enable);
        tookEffect = true;
        if (isPatchRecord(answer)) patches.keep(trainerId, cheat.id, { pid, record: answer });
      } catch (error) {
        failure = errorText(error);
      }
    }
  }

  if (address !== null) {
    attempted = true;
    try {
      await CommandApi.freezeValueInt32(cheat.id, pid, address, cheat.value || DEFAULT_FROZEN_VALUE);
      tookEffect = true;
    } catch (error) {
      failure ??= errorText(error);
    }
  }

  if (attempted && !tookEffect) {
    return { active: false, toast: warn(toastTexts.notActivated(cheat.name, failure ?? "")) };
  }
  return { active: true, toast: success(toastTexts.active(cheat.name)) };
}

/**
 * Releases the cheat's frozen value, then puts back the bytes of its kept patch in the process it
 * was applied to and forgets the patch. Never rejects; a revert that fails or answers false
 * reports a warning.
 */
export async function switchCheatOff(
  trainerId: string,
  cheat: CheatItem,
  patches: PatchStore = DashboardPatches,
): Promise<Toast> {
  try {
    await CommandApi.unfreezeValue(cheat.id);
  } catch {
    // Nothing frozen under the id, or the core refused: the switch goes off all the same.
  }
  const kept = patches.take(trainerId, cheat.id);
  if (kept && !(await answersTrue(() => CommandApi.revertAoBPatch(kept.pid, kept.record)))) {
    return warn(toastTexts.notUndone(cheat.name));
  }
  return success(toastTexts.deactivated(cheat.name));
}

/**
 * Writes a counter's new value once at its `pointer_base`, read as hexadecimal. Answers null, and
 * sends nothing, without a target process or a readable `pointer_base`; writes nothing at an
 * address that the process cannot read and says so; else the toast telling whether the write
 * took. Never rejects.
 */
export async function writeCounterValue(
  cheat: CheatItem,
  target: Target | null,
  value: number,
): Promise<Toast | null> {
  if (target === null || !nonEmpty(cheat.pointer_base)) return null;
  const address = counterAddress(cheat.pointer_base);
  if (address === null) return null;
  const { pid } = target;
  if (!(await isReadable(pid, address))) {
    return warn(
      toastTexts.notWrittenBecause(value, cheat.name, toastTexts.notInMemory(address, target.name)),
    );
  }
  const written = await answersTrue(() => CommandApi.writeMemoryInt32(pid, address, value));
  return written
    ? success(toastTexts.injected(value, cheat.name))
    : warn(toastTexts.notWritten(value, cheat.name));
}

// The screens' asynchronous methods, one per command, with the catalogue's own fallbacks.
import { BuiltInCatalogue } from "../data/builtInCatalogue";
import { encodePathSegment } from "../lib/encodePathSegment";
import type { MemoryMatch, PatchRecord, TrainerManifest } from "../types/records";
import { CLOUD_BASE_URL } from "./cloudBaseUrl";
import type { CommandAnswer } from "./commands";
import { errorText, invokeCommand } from "./invokeCommand";
import { pageRequest } from "./pageRequest";

export const TRAINER_NOT_FOUND = "Trainer not found";

function isRecord(value: unknown): value is Record<string, unknown> {
  return typeof value === "object" && value !== null && !Array.isArray(value);
}

function isUsableIndex(value: unknown): boolean {
  return isRecord(value) && Array.isArray(value.trainers) && value.trainers.length > 0;
}

function isTrainerRecord(value: unknown): value is TrainerManifest {
  return isRecord(value) && Array.isArray(value.cheats);
}

async function commandAnswerOrNothing<T>(send: () => Promise<T>): Promise<T | undefined> {
  try {
    return await send();
  } catch {
    // A failed command counts as no answer here: the page's own request comes next.
    return undefined;
  }
}

/**
 * Every command method rejects with an Error carrying the core's error text when the command fails
 * inside the shell; outside the shell each resolves with the simulator's answer.
 */
export const CommandApi = {
  listProcesses: () => invokeCommand("list_processes_cmd"),

  wizardFirstScan: (pid: number, targetValue: number) =>
    invokeCommand("wizard_first_scan_cmd", { pid, targetValue }),

  wizardNextScan: (
    pid: number,
    currentMatches: MemoryMatch[],
    conditionType: string,
    exactVal?: number | null,
  ) =>
    invokeCommand("wizard_next_scan_cmd", {
      pid,
      currentMatches,
      conditionType,
      exactVal: exactVal ?? null,
    }),

  advancedFirstScan: (pid: number, targetValue: number, dataType: string) =>
    invokeCommand("first_scan_cmd", { pid, targetValue, dataType }),

  advancedNextScan: (
    pid: number,
    currentMatches: MemoryMatch[],
    conditionType: string,
    val1?: number | null,
    val2?: number | null,
  ) =>
    invokeCommand("next_scan_cmd", {
      pid,
      currentMatches,
      conditionType,
      val1: val1 ?? null,
      val2: val2 ?? null,
    }),

  generateAoB: (pid: number, address: number, size = 16) =>
    invokeCommand("generate_aob_cmd", { pid, address, size }),

  applyAoBPatch: (pid: number, aobPattern: string, patchHex: string) =>
    invokeCommand("apply_aob_patch_cmd", { pid, aobPattern, patchHex }),

  /** Puts a patch's original bytes back; the core answers false when they cannot be written. */
  revertAoBPatch: (pid: number, record: PatchRecord) =>
    invokeCommand("revert_aob_patch_cmd", { pid, record }),

  /** The bytes at the address, or null when nothing there can be read. */
  readMemory: (pid: number, address: number, size: number) =>
    invokeCommand("read_memory_cmd", { pid, address, size }),

  /** Rounds half up (2.5 to 3, -2.5 to -2); a value outside the 32-bit range fails in the core. */
  writeMemoryInt32: (pid: number, address: number, value: number) =>
    invokeCommand("write_memory_int32_cmd", { pid, address, value: Math.round(value) }),

  freezeValueInt32: (id: string, pid: number, address: number, value: number) =>
    invokeCommand("freeze_value_int32_cmd", { id, pid, address, value: Math.round(value) }),

  freezeValueFloat: (id: string, pid: number, address: number, value: number) =>
    invokeCommand("freeze_value_float_cmd", { id, pid, address, value }),

  unfreezeValue: (id: string) => invokeCommand("unfreeze_value_cmd", { id }),

  /** The freezer's table: every value it keeps writing, by the id it was frozen under. */
  listFrozen: () => invokeCommand("list_frozen_cmd"),

  parseCheatEngineXml: (xmlContent: string, fileName: string) =>
    invokeCommand("parse_ce_table_cmd", { xmlContent, fileName }),

  /**
   * The catalogue index: the core's when it lists at least one trainer, else the page's own
   * request's JSON body (any 2xx status), else `{ trainers: BuiltInCatalogue }`. Never rejects.
   * When the built-in list answers, `onUnreachable` is told why: the core's error text when its
   * command failed, else the failure of the page's own request (the page's bounds included: 32 MiB
   * of body, 8 seconds).
   */
  fetchCloudIndex: async (onUnreachable?: (error: string) => void): Promise<unknown> => {
    let failure: string | undefined;
    try {
      const answer = await invokeCommand("fetch_cloud_index_cmd");
      if (isUsableIndex(answer)) return answer;
    } catch (error) {
      // A failed command counts as no answer here: the page's own request comes next.
      failure = errorText(error);
    }
    try {
      const response = await pageRequest(`${CLOUD_BASE_URL}/trainers/index.json`);
      if (response.ok) return response.json();
      failure ??= `Server returned HTTP ${response.status}${response.statusText ? ` ${response.statusText}` : ""}`;
    } catch (error) {
      // Unreachable service, a body that is not JSON or that goes past the bounds: the built-in
      // list answers.
      failure ??= errorText(error);
    }
    onUnreachable?.(failure);
    return { trainers: BuiltInCatalogue };
  },

  /**
   * One trainer: the core's record when it has a cheats list, else the page's own request's JSON
   * body (2xx), else on another status the built-in record of that id. Rejects with the request's
   * error when the request fails, its body is not JSON or it goes past the page's bounds (32 MiB,
   * 8 seconds), and with "Trainer not found" when the service lacks the trainer and no built-in
   * record has the id.
   */
  fetchCloudTrainer: async (gameId: string): Promise<unknown> => {
    const answer = await commandAnswerOrNothing(() => invokeCommand("fetch_cloud_trainer_cmd", { gameId }));
    if (isTrainerRecord(answer)) return answer;
    const response = await pageRequest(`${CLOUD_BASE_URL}/trainers/${encodePathSegment(gameId)}.json`);
    if (response.ok) return response.json();
    const builtIn = BuiltInCatalogue.find((trainer) => trainer.id === gameId);
    if (builtIn) return builtIn;
    throw new Error(TRAINER_NOT_FOUND);
  },

  submitCloudCheat: (manifest: TrainerManifest): Promise<CommandAnswer<"submit_cloud_cheat_cmd">> =>
    invokeCommand("submit_cloud_cheat_cmd", { manifest }),
};

// The trainer library in the web view's local storage: loading with its version marker, and saving.
import { errorText } from "../api/invokeCommand";
import { BuiltInCatalogue } from "../data/builtInCatalogue";
import type { CheatItem, TrainerManifest } from "../types/records";

export const LIBRARY_KEY = "pistonveil_trainers_v4_vextor";
export const LIBRARY_VERSION_KEY = "pistonveil_vextor_version";
export const LIBRARY_VERSION = "4.0.0";
/** Where a stored library that could not be read is kept before the built-in one replaces it. */
export const UNREADABLE_LIBRARY_KEY = "pistonveil_trainers_v4_vextor.unreadable";
export const RETIRED_LIBRARY_KEYS = [
  "pistonveil_trainers",
  "pistonveil_trainers_v2",
  "pistonveil_trainers_v3",
];

/** A fresh copy of the built-in catalogue, so that no screen can change the shipped records. */
export function builtInLibrary(): TrainerManifest[] {
  return structuredClone(BuiltInCatalogue);
}

/** The page's local storage, or null when the page may not use it. */
export function pageStorage(): Storage | null {
  try {
    return window.localStorage;
  } catch {
    return null;
  }
}

/**
 * What loading found wrong with the stored library, for the player to be told: the whole library
 * could not be read, or `count` entries (trainers or cheats) of it could not and were left out.
 * `setAside` tells whether the stored text was kept under the set-aside key; when it was not
 * (storage full), the stored text stays where it is until the library changes.
 */
export type LoadProblem =
  { kind: "unreadable"; setAside: boolean } | { kind: "dropped"; count: number; setAside: boolean };

export interface LoadedLibrary {
  trainers: TrainerManifest[];
  problem: LoadProblem | null;
}

const isObject = (value: unknown): value is Record<string, unknown> =>
  typeof value === "object" && value !== null && !Array.isArray(value);

/** Absent, null, or of the given JSON type. */
const optional = (value: unknown, type: "string" | "number" | "boolean") =>
  value === undefined || value === null || typeof value === type;

const TEXT_FIELDS = [
  "description",
  "category",
  "cheat_type",
  "hotkey",
  "aob",
  "patch_enable",
  "patch_disable",
  "pointer_base",
  "data_type",
] as const;
const NUMBER_FIELDS = ["value", "min_value", "max_value", "step", "default_value"] as const;

/**
 * Whether a stored cheat can be shown and acted on: an object with a text id and name, each other
 * field of the JSON type it travels as (or absent or null), and offsets that are numbers.
 */
export function isCheatRecord(value: unknown): value is CheatItem {
  if (!isObject(value) || typeof value.id !== "string" || typeof value.name !== "string") return false;
  if (!TEXT_FIELDS.every((key) => optional(value[key], "string"))) return false;
  if (!NUMBER_FIELDS.every((key) => optional(value[key], "number"))) return false;
  if (!optional(value.is_enabled, "boolean")) return false;
  const offsets = value.pointer_offsets;
  return (
    offsets === undefined ||
    offsets === null ||
    (Array.isArray(offsets) && offsets.every((n) => typeof n === "number"))
  );
}

/**
 * Whether a stored entry can be shown as a trainer: an object with a text id and title, an
 * executable, version and author that are text when present, and a cheats list when present.
 */
export function isTrainerRecord(value: unknown): value is TrainerManifest {
  if (!isObject(value) || typeof value.id !== "string" || typeof value.title !== "string") return false;
  for (const key of ["executable", "version", "author"]) {
    if (value[key] !== undefined && typeof value[key] !== "string") return false;
  }
  return value.cheats === undefined || Array.isArray(value.cheats);
}

/** The stored entries that can be shown, each trainer without its cheats that cannot, and how many were left out. */
function readTrainers(stored: unknown[]): { trainers: TrainerManifest[]; dropped: number } {
  const trainers: TrainerManifest[] = [];
  let dropped = 0;
  for (const entry of stored) {
    if (!isTrainerRecord(entry)) {
      dropped += 1;
      continue;
    }
    const cheats: unknown[] = entry.cheats ?? [];
    const good = cheats.filter(isCheatRecord);
    if (good.length === cheats.length) {
      trainers.push(entry);
    } else {
      dropped += cheats.length - good.length;
      trainers.push({ ...entry, cheats: good });
    }
  }
  return { trainers, dropped };
}

/** Keeps the stored text under the set-aside key, replacing an earlier one; false when it does not fit. */
function setAside(storage: Storage, text: string): boolean {
  try {
    storage.setItem(UNREADABLE_LIBRARY_KEY, text);
    return true;
  } catch {
    return false;
  }
}

/**
 * Removes the earlier versions' keys and answers the stored library when the marker is current
 * and the stored text is a JSON list with at least one trainer record; entries that are not
 * trainer records, and cheats that are not cheat records, are left out and counted, the stored
 * text then being kept under the set-aside key. Otherwise (nothing stored, another marker, an
 * empty list, text that is not JSON, storage that refuses) it answers the built-in catalogue: a
 * stored text that could not be taken (an empty list aside) is first kept under the set-aside
 * key, and then the marker and the built-in catalogue are stored; when the text cannot be set
 * aside, nothing is written and the text stays where it is. Never throws; a refused write leaves
 * the library in memory only.
 */
export function readLibrary(storage: Storage | null): LoadedLibrary {
  let unread: string | null = null;
  try {
    if (storage) {
      for (const key of RETIRED_LIBRARY_KEYS) storage.removeItem(key);
      unread = storage.getItem(LIBRARY_KEY);
      if (unread !== null && storage.getItem(LIBRARY_VERSION_KEY) === LIBRARY_VERSION) {
        const stored: unknown = JSON.parse(unread);
        if (Array.isArray(stored)) {
          const { trainers, dropped } = readTrainers(stored);
          if (trainers.length > 0) {
            if (dropped === 0) return { trainers, problem: null };
            return {
              trainers,
              problem: { kind: "dropped", count: dropped, setAside: setAside(storage, unread) },
            };
          }
          if (stored.length === 0) unread = null;
        }
      }
    }
  } catch {
    // Unreadable storage or text that is not JSON: start as if nothing were stored.
  }
  const library = builtInLibrary();
  let problem: LoadProblem | null = null;
  if (storage && unread !== null) {
    problem = { kind: "unreadable", setAside: setAside(storage, unread) };
    if (!problem.setAside) return { trainers: library, problem };
  }
  try {
    storage?.setItem(LIBRARY_VERSION_KEY, LIBRARY_VERSION);
    storage?.setItem(LIBRARY_KEY, JSON.stringify(library));
  } catch {
    // Storage full or refused: the library lives in memory until the page closes.
  }
  return { trainers: library, problem };
}

/** The library that `readLibrary` answers, without its report. */
export function loadLibrary(storage: Storage | null): TrainerManifest[] {
  return readLibrary(storage).trainers;
}

/** Why saving left part or all of the library unwritten. */
export type SaveProblem =
  /** Nothing was written: storage is missing, full or refused. */
  | { kind: "refused"; error: string }
  /** These trainers cannot be written as text (a value nested too deeply); the others were. */
  | { kind: "left-out"; titles: string[]; error: string };

const failureText = (error: unknown) =>
  // Storage refuses with a DOMException, which not every engine makes an Error.
  error instanceof DOMException ? error.message : errorText(error);

/**
 * Writes the library under its key. A trainer that cannot be written as text is left out, so one
 * such record cannot keep the others from being saved. Answers null when everything was written,
 * else what was not and why; never throws.
 */
export function saveLibrary(storage: Storage | null, trainers: TrainerManifest[]): SaveProblem | null {
  if (!storage) return { kind: "refused", error: "local storage is not available" };
  const written: string[] = [];
  const titles: string[] = [];
  let leftOutError = "";
  for (const trainer of trainers) {
    try {
      written.push(JSON.stringify(trainer));
    } catch (error) {
      titles.push(String(trainer.title));
      leftOutError ||= failureText(error);
    }
  }
  try {
    storage.setItem(LIBRARY_KEY, `[${written.join(",")}]`);
  } catch (error) {
    return { kind: "refused", error: failureText(error) };
  }
  return titles.length > 0 ? { kind: "left-out", titles, error: leftOutError } : null;
}

/**
 * Stores the current marker, for a library saved over a stored text that loading kept in place
 * (which may stand under an older marker). Never throws: a refused write changes nothing.
 */
export function storeMarker(storage: Storage | null): void {
  try {
    storage?.setItem(LIBRARY_VERSION_KEY, LIBRARY_VERSION);
  } catch {
    // The library is saved; without the marker the next start sets it aside and says so.
  }
}

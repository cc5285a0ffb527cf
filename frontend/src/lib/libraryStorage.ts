// The trainer library in the web view's local storage: loading with its version marker, and saving.
import { errorText } from "../api/invokeCommand";
import { BuiltInCatalogue } from "../data/builtInCatalogue";
import type { TrainerManifest } from "../types/records";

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

/** What loading found wrong with the stored library, for the player to be told. */
export type LoadProblem = { kind: "set-aside" } | { kind: "dropped"; count: number };

export interface LoadedLibrary {
  trainers: TrainerManifest[];
  problem: LoadProblem | null;
}

const isObject = (value: unknown): value is Record<string, unknown> =>
  typeof value === "object" && value !== null && !Array.isArray(value);

/**
 * Whether a stored entry can be shown as a trainer: an object with a text id and title, an
 * executable that is text when present, and a cheats list of objects when present.
 */
export function isTrainerRecord(value: unknown): value is TrainerManifest {
  if (!isObject(value) || typeof value.id !== "string" || typeof value.title !== "string") return false;
  if (value.executable !== undefined && typeof value.executable !== "string") return false;
  return value.cheats === undefined || (Array.isArray(value.cheats) && value.cheats.every(isObject));
}

/**
 * Removes the earlier versions' keys and answers the stored library when the marker is current
 * and the stored text is a JSON list with at least one trainer record; entries that are not
 * trainer records are left out and counted. Otherwise (nothing stored, another marker, an empty
 * list, text that is not JSON, storage that refuses) it stores the marker and the built-in
 * catalogue and answers the built-in catalogue; a stored text that could not be taken (an empty
 * list aside) is first kept under the set-aside key, replacing an earlier one. Never throws; a
 * refused write leaves the library in memory only.
 */
export function readLibrary(storage: Storage | null): LoadedLibrary {
  let unread: string | null = null;
  let problem: LoadProblem | null = null;
  try {
    if (storage) {
      for (const key of RETIRED_LIBRARY_KEYS) storage.removeItem(key);
      unread = storage.getItem(LIBRARY_KEY);
      if (unread !== null && storage.getItem(LIBRARY_VERSION_KEY) === LIBRARY_VERSION) {
        const stored: unknown = JSON.parse(unread);
        if (Array.isArray(stored)) {
          const trainers = stored.filter(isTrainerRecord);
          const dropped = stored.length - trainers.length;
          if (trainers.length > 0) {
            return { trainers, problem: dropped > 0 ? { kind: "dropped", count: dropped } : null };
          }
          if (stored.length === 0) unread = null;
        }
      }
    }
  } catch {
    // Unreadable storage or text that is not JSON: start as if nothing were stored.
  }
  const library = builtInLibrary();
  try {
    if (storage && unread !== null) {
      storage.setItem(UNREADABLE_LIBRARY_KEY, unread);
      problem = { kind: "set-aside" };
    }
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

/**
 * Writes the whole library under its key. Answers null when written, else the reason as text
 * (storage missing, full or refused); never throws.
 */
export function saveLibrary(storage: Storage | null, trainers: TrainerManifest[]): string | null {
  if (!storage) return "local storage is not available";
  try {
    storage.setItem(LIBRARY_KEY, JSON.stringify(trainers));
    return null;
  } catch (error) {
    // Storage refuses with a DOMException, which not every engine makes an Error.
    return error instanceof DOMException ? error.message : errorText(error);
  }
}

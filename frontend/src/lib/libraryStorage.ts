// The trainer library in the web view's local storage: loading with its version marker, and saving.
import { BuiltInCatalogue } from "../data/builtInCatalogue";
import type { TrainerManifest } from "../types/records";

export const LIBRARY_KEY = "pistonveil_trainers_v4_vextor";
export const LIBRARY_VERSION_KEY = "pistonveil_vextor_version";
export const LIBRARY_VERSION = "4.0.0";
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
 * Removes the earlier versions' keys and answers the stored library when the marker is current
 * and the stored text is a JSON list with at least one entry. Otherwise (nothing stored, another
 * marker, an empty list, text that is not JSON, storage that refuses) it stores the marker and
 * the built-in catalogue and answers the built-in catalogue. Never throws; a refused write leaves
 * the library in memory only.
 */
export function loadLibrary(storage: Storage | null): TrainerManifest[] {
  try {
    if (storage) {
      for (const key of RETIRED_LIBRARY_KEYS) storage.removeItem(key);
      if (storage.getItem(LIBRARY_VERSION_KEY) === LIBRARY_VERSION) {
        const text = storage.getItem(LIBRARY_KEY);
        if (text !== null) {
          const stored: unknown = JSON.parse(text);
          if (Array.isArray(stored) && stored.length > 0) return stored as TrainerManifest[];
        }
      }
    }
  } catch {
    // Unreadable storage or text that is not JSON: start as if nothing were stored.
  }
  const library = builtInLibrary();
  try {
    storage?.setItem(LIBRARY_VERSION_KEY, LIBRARY_VERSION);
    storage?.setItem(LIBRARY_KEY, JSON.stringify(library));
  } catch {
    // Storage full or refused: the library lives in memory until the page closes.
  }
  return library;
}

/** Writes the whole library under its key; answers false when storage is missing or refuses. */
export function saveLibrary(storage: Storage | null, trainers: TrainerManifest[]): boolean {
  if (!storage) return false;
  try {
    storage.setItem(LIBRARY_KEY, JSON.stringify(trainers));
    return true;
  } catch {
    return false;
  }
}

import { describe, expect, it } from "vitest";
import { BuiltInCatalogue } from "../data/builtInCatalogue";
import {
  LIBRARY_KEY,
  LIBRARY_VERSION_KEY,
  RETIRED_LIBRARY_KEYS,
  loadLibrary,
  saveLibrary,
} from "./libraryStorage";

const ownTrainer = {
  id: "game_1",
  title: "Hollow Knight",
  executable: "hollowknight.exe",
  version: "1.0.0",
  author: "You (Pistonveil Alchemist)",
  cheats: [],
};

function memoryStorage(entries: Record<string, string>): Storage {
  localStorage.clear();
  for (const [key, value] of Object.entries(entries)) localStorage.setItem(key, value);
  return localStorage;
}

/** A storage that refuses every call, as a page without storage rights sees it. */
const refusingStorage: Storage = {
  length: 0,
  clear: () => undefined,
  key: () => null,
  getItem: () => {
    throw new DOMException("denied", "SecurityError");
  },
  setItem: () => {
    throw new DOMException("full", "QuotaExceededError");
  },
  removeItem: () => {
    throw new DOMException("denied", "SecurityError");
  },
};

describe("loadLibrary", () => {
  it.each([
    ["empty storage", {}],
    ["a library without a marker", { [LIBRARY_KEY]: JSON.stringify([ownTrainer]) }],
    [
      "a library under an older marker",
      { [LIBRARY_VERSION_KEY]: "3.2.0", [LIBRARY_KEY]: JSON.stringify([ownTrainer]) },
    ],
    ["an empty stored list", { [LIBRARY_VERSION_KEY]: "4.0.0", [LIBRARY_KEY]: "[]" }],
    ["text that is not JSON", { [LIBRARY_VERSION_KEY]: "4.0.0", [LIBRARY_KEY]: "[{oops" }],
    ["JSON that is no list", { [LIBRARY_VERSION_KEY]: "4.0.0", [LIBRARY_KEY]: '{"id":"x"}' }],
  ])("replaces %s by the built-in catalogue and stores it with the marker", (_, entries) => {
    const storage = memoryStorage(entries);
    expect(loadLibrary(storage)).toEqual(BuiltInCatalogue);
    expect(storage.getItem(LIBRARY_VERSION_KEY)).toBe("4.0.0");
    expect(JSON.parse(storage.getItem(LIBRARY_KEY) ?? "null")).toEqual(BuiltInCatalogue);
  });

  it("takes a stored library under the current marker as it is, without merging", () => {
    const stored = [ownTrainer, { id: "odd", cheats: "not checked" }];
    const storage = memoryStorage({ [LIBRARY_VERSION_KEY]: "4.0.0", [LIBRARY_KEY]: JSON.stringify(stored) });
    expect(loadLibrary(storage)).toEqual(stored);
  });

  it("removes the earlier versions' libraries at every start", () => {
    const retired = Object.fromEntries(RETIRED_LIBRARY_KEYS.map((key) => [key, "[1]"]));
    const storage = memoryStorage({
      ...retired,
      [LIBRARY_VERSION_KEY]: "4.0.0",
      [LIBRARY_KEY]: JSON.stringify([ownTrainer]),
    });
    loadLibrary(storage);
    expect(RETIRED_LIBRARY_KEYS.map((key) => storage.getItem(key))).toEqual([null, null, null]);
  });

  it.each([
    ["refuses every call", refusingStorage],
    ["is not available", null],
  ])("answers the built-in catalogue when storage %s", (_, storage) => {
    expect(loadLibrary(storage)).toEqual(BuiltInCatalogue);
  });

  it("hands out a copy, so changing the library leaves the built-in records alone", () => {
    const library = loadLibrary(memoryStorage({}));
    library[0]!.title = "changed";
    expect(BuiltInCatalogue[0]!.title).not.toBe("changed");
  });
});

describe("saveLibrary", () => {
  it.each([
    ["page storage", () => memoryStorage({}), true],
    ["storage that refuses", () => refusingStorage, false],
    ["no storage", () => null, false],
  ])("writes the whole list into %s", (_, makeStorage, saved) => {
    const storage = makeStorage();
    expect(saveLibrary(storage, [ownTrainer])).toBe(saved);
    if (saved) expect(storage?.getItem(LIBRARY_KEY)).toBe(JSON.stringify([ownTrainer]));
  });
});

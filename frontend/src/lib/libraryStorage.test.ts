import { describe, expect, it } from "vitest";
import { BuiltInCatalogue } from "../data/builtInCatalogue";
import {
  LIBRARY_KEY,
  LIBRARY_VERSION_KEY,
  RETIRED_LIBRARY_KEYS,
  UNREADABLE_LIBRARY_KEY,
  loadLibrary,
  readLibrary,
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
    const stored = [ownTrainer, { id: "odd", title: "Odd", extra: [1, 2] }];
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

describe("readLibrary", () => {
  const damaged = '[{"id":"game_1","title":"Hollow';
  it.each([
    ["truncated text", { [LIBRARY_VERSION_KEY]: "4.0.0", [LIBRARY_KEY]: damaged }, damaged],
    ["JSON that is no list", { [LIBRARY_VERSION_KEY]: "4.0.0", [LIBRARY_KEY]: '{"id":"x"}' }, '{"id":"x"}'],
    [
      "a list of nothing but non-records",
      { [LIBRARY_VERSION_KEY]: "4.0.0", [LIBRARY_KEY]: "[null,7]" },
      "[null,7]",
    ],
    ["a library under another marker", { [LIBRARY_VERSION_KEY]: "3.2.0", [LIBRARY_KEY]: "[1]" }, "[1]"],
    ["a library without a marker", { [LIBRARY_KEY]: "[1]" }, "[1]"],
  ])("sets %s aside before storing the built-in catalogue", (_, entries, text) => {
    const storage = memoryStorage({ ...entries, [UNREADABLE_LIBRARY_KEY]: "an older one" });
    expect(readLibrary(storage)).toEqual({ trainers: BuiltInCatalogue, problem: { kind: "set-aside" } });
    expect(storage.getItem(UNREADABLE_LIBRARY_KEY)).toBe(text);
    expect(JSON.parse(storage.getItem(LIBRARY_KEY) ?? "null")).toEqual(BuiltInCatalogue);
  });

  it.each([
    ["empty storage", {}],
    ["an empty stored list", { [LIBRARY_VERSION_KEY]: "4.0.0", [LIBRARY_KEY]: "[]" }],
  ])("keeps nothing aside and reports nothing for %s", (_, entries) => {
    const storage = memoryStorage(entries);
    expect(readLibrary(storage).problem).toBeNull();
    expect(storage.getItem(UNREADABLE_LIBRARY_KEY)).toBeNull();
  });

  it("drops the entries that are not trainer records one by one and keeps the rest", () => {
    const notRecords = [
      null,
      "Hollow Knight",
      [ownTrainer],
      { title: "No id" },
      { id: "no_title" },
      { ...ownTrainer, id: "bad_exe", executable: 7 },
      { ...ownTrainer, id: "bad_cheats", cheats: "none" },
      { ...ownTrainer, id: "null_cheat", cheats: [null] },
    ];
    const second = { ...ownTrainer, id: "game_2", executable: undefined, cheats: undefined };
    const stored = [notRecords[0], ownTrainer, ...notRecords.slice(1), second];
    const storage = memoryStorage({ [LIBRARY_VERSION_KEY]: "4.0.0", [LIBRARY_KEY]: JSON.stringify(stored) });
    expect(readLibrary(storage)).toEqual({
      trainers: [
        ownTrainer,
        { id: "game_2", title: "Hollow Knight", version: "1.0.0", author: ownTrainer.author },
      ],
      problem: { kind: "dropped", count: notRecords.length },
    });
    expect(storage.getItem(UNREADABLE_LIBRARY_KEY)).toBeNull();
  });
});

describe("saveLibrary", () => {
  it.each([
    ["page storage", () => memoryStorage({}), null],
    ["storage that refuses", () => refusingStorage, "full"],
    ["no storage", () => null, "local storage is not available"],
  ])("writes the whole list into %s, or answers why not", (_, makeStorage, error) => {
    const storage = makeStorage();
    expect(saveLibrary(storage, [ownTrainer])).toBe(error);
    if (error === null) expect(storage?.getItem(LIBRARY_KEY)).toBe(JSON.stringify([ownTrainer]));
  });
});

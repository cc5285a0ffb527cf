import { describe, expect, it } from "vitest";
import { BuiltInCatalogue } from "../data/builtInCatalogue";
import type { TrainerManifest } from "../types/records";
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

/** Page storage that refuses to keep any text longer than `limit` characters, as a full quota does. */
function smallStorage(entries: Record<string, string>, limit: number): Storage {
  const storage = memoryStorage(entries);
  return {
    ...storage,
    getItem: (key) => storage.getItem(key),
    removeItem: (key) => storage.removeItem(key),
    setItem: (key, value) => {
      if (value.length > limit) throw new DOMException("The quota has been exceeded.", "QuotaExceededError");
      storage.setItem(key, value);
    },
  };
}

/** A value nested `depth` arrays deep, too deep to be written as JSON text. */
function deepValue(depth: number): unknown {
  let value: unknown = [];
  for (let i = 0; i < depth; i += 1) value = [value];
  return value;
}

/** The JSON text of `value` with every "DEEP" text in it nested `depth` arrays deep. */
const withDeepValues = (value: unknown, depth: number) =>
  JSON.stringify(value).replaceAll('"DEEP"', "[".repeat(depth) + "]".repeat(depth));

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
    expect(readLibrary(storage)).toEqual({
      trainers: BuiltInCatalogue,
      problem: { kind: "unreadable", setAside: true },
    });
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

  it("drops the entries that are not trainer records one by one, keeps the rest and sets the text aside", () => {
    const notRecords = [
      null,
      "Hollow Knight",
      [ownTrainer],
      { title: "No id" },
      { id: "no_title" },
      { ...ownTrainer, id: "bad_exe", executable: 7 },
      { ...ownTrainer, id: "bad_version", version: { major: 1 } },
      { ...ownTrainer, id: "bad_cheats", cheats: "none" },
    ];
    const second = { ...ownTrainer, id: "game_2", executable: undefined, cheats: undefined };
    const stored = [notRecords[0], ownTrainer, ...notRecords.slice(1), second];
    const text = JSON.stringify(stored);
    const storage = memoryStorage({ [LIBRARY_VERSION_KEY]: "4.0.0", [LIBRARY_KEY]: text });
    expect(readLibrary(storage)).toEqual({
      trainers: [
        ownTrainer,
        { id: "game_2", title: "Hollow Knight", version: "1.0.0", author: ownTrainer.author },
      ],
      problem: { kind: "dropped", count: notRecords.length, setAside: true },
    });
    expect(storage.getItem(UNREADABLE_LIBRARY_KEY)).toBe(text);
  });

  it("drops a cheat that cannot be shown alone, keeping its trainer and the other cheats", () => {
    const good = { id: "custom_1", name: "Gold", category: "Wealth", cheat_type: "toggle", is_enabled: true };
    const badCheats = [
      null,
      7,
      { ...good, id: undefined },
      { ...good, name: { text: "Gold" } },
      { ...good, hotkey: ["F1"] },
      { ...good, pointer_base: 6699 },
      { ...good, is_enabled: "yes" },
      { ...good, value: "DEEP" },
      { ...good, pointer_offsets: [deepValue(10)] },
    ];
    const mine = {
      ...ownTrainer,
      cheats: [good, ...badCheats, { ...good, id: "custom_2", description: null }],
    };
    const text = withDeepValues([mine], 100_000);
    const storage = memoryStorage({ [LIBRARY_VERSION_KEY]: "4.0.0", [LIBRARY_KEY]: text });
    const { trainers, problem } = readLibrary(storage);
    expect(trainers.map((trainer) => trainer.cheats.map((cheat) => cheat.id))).toEqual([
      ["custom_1", "custom_2"],
    ]);
    expect(problem).toEqual({ kind: "dropped", count: badCheats.length, setAside: true });
  });

  it.each([
    ["an unreadable library", "[{oops" + "x".repeat(100), { kind: "unreadable", setAside: false }],
    [
      "a library with a bad cheat",
      JSON.stringify([{ ...ownTrainer, cheats: [null], padding: "x".repeat(100) }]),
      { kind: "dropped", count: 1, setAside: false },
    ],
  ])("leaves %s where it is when there is no room to set it aside", (_, text, problem) => {
    const storage = smallStorage({ [LIBRARY_VERSION_KEY]: "4.0.0", [LIBRARY_KEY]: text }, 50);
    expect(readLibrary(storage).problem).toEqual(problem);
    expect(storage.getItem(LIBRARY_KEY)).toBe(text);
    expect(storage.getItem(UNREADABLE_LIBRARY_KEY)).toBeNull();
  });
});

describe("saveLibrary", () => {
  it.each([
    ["page storage", () => memoryStorage({}), null],
    ["storage that refuses", () => refusingStorage, { kind: "refused", error: "full" }],
    ["no storage", () => null, { kind: "refused", error: "local storage is not available" }],
  ])("writes the whole list into %s, or answers why not", (_, makeStorage, problem) => {
    const storage = makeStorage();
    expect(saveLibrary(storage, [ownTrainer])).toEqual(problem);
    if (problem === null) expect(storage?.getItem(LIBRARY_KEY)).toBe(JSON.stringify([ownTrainer]));
  });

  it("saves the other trainers when one cannot be written, and names it", () => {
    const storage = memoryStorage({});
    const deep = { ...ownTrainer, id: "deep", title: "Deep Game", cheats: [{ value: deepValue(100_000) }] };
    const second = { ...ownTrainer, id: "game_2" };
    const problem = saveLibrary(storage, [ownTrainer, deep, second] as TrainerManifest[]);
    expect(problem).toMatchObject({ kind: "left-out", titles: ["Deep Game"] });
    expect(JSON.parse(storage.getItem(LIBRARY_KEY) ?? "null")).toEqual([ownTrainer, second]);
  });
});

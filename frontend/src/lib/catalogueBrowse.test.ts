import { describe, expect, it } from "vitest";
import {
  badgeCount,
  catalogueHost,
  filterEntries,
  indexEntries,
  isInstallableTrainer,
  pageCount,
  pageEntries,
  type CatalogueEntry,
} from "./catalogueBrowse";

const entry = (fields: Record<string, unknown>) => fields as CatalogueEntry;

const entries: CatalogueEntry[] = [
  entry({
    id: "elden",
    title: "Elden Ring Shadow of the Erdtree",
    executable: "eldenring.exe",
    author: "Vextor Trainer",
  }),
  entry({
    id: "mirage",
    title: "Assassin's Creed Mirage",
    executable: "ACMirage.exe",
    author: "Vextor Trainer",
  }),
  entry({
    id: "valhalla",
    title: "Assassin's Creed Valhalla",
    executable: "ACValhalla.exe",
    author: "Ubi Fan",
  }),
  entry({ id: "farcry", title: "Far Cry 6", executable: "FarCry6.exe", author: "" }),
  entry({ id: "doom", title: "Doom Eternal", executable: "DOOMEternalx64vk.exe" }),
  entry({ id: "odd", title: 42, executable: null, author: 7 }),
];

describe("filterEntries", () => {
  it.each([
    ["an empty text lets every entry pass", "", ["elden", "mirage", "valhalla", "farcry", "doom", "odd"]],
    ["blanks alone let every entry pass", "   ", ["elden", "mirage", "valhalla", "farcry", "doom", "odd"]],
    ["blanks around a word are trimmed", "  elden \t", ["elden"]],
    ["case is ignored", "ELDEN", ["elden"]],
    ["a popular title finds every title containing it, in index order", "Assassin", ["mirage", "valhalla"]],
    ["the author is searched", "vextor", ["elden", "mirage"]],
    ["the executable is searched", "x64vk", ["doom"]],
    ["the shown stand-in for no author is not searched", "community", []],
    ["fields that are not text match nothing", "42", []],
  ])("%s", (_, text, ids) => {
    expect(filterEntries(entries, text).map((e) => e.id)).toEqual(ids);
  });
});

describe("paging", () => {
  const numbered = (n: number) => Array.from({ length: n }, (_, i) => i);

  it.each([
    [0, 1, 1, []],
    [48, 1, 1, numbered(48)],
    [49, 2, 2, [48]],
    [97, 3, 3, [96]],
    [97, 3, 2, numbered(96).slice(48)],
  ])("%i passing entries make %i pages; page %i holds the right ones", (n, pages, page, shown) => {
    expect(pageCount(n)).toBe(pages);
    expect(pageEntries(numbered(n), page)).toEqual(shown);
  });
});

describe("badgeCount", () => {
  const cheats = (n: number) => Array.from({ length: n }, (_, i) => ({ id: `c${i}` }));

  it.each([
    ["a stated count wins over the cheats carried", { cheats_count: 45, cheats: cheats(22) }, 45],
    ["a count of 0 falls back to the cheats carried", { cheats_count: 0, cheats: cheats(2) }, 2],
    ["a count of 0 without cheats shows 5", { cheats_count: 0 }, 5],
    ["no count with cheats shows their number", { cheats: cheats(3) }, 3],
    ["no count and an empty list shows 5", { cheats: [] }, 5],
    ["a count that is not a number is no count", { cheats_count: "7", cheats: cheats(4) }, 4],
  ])("%s", (_, fields, count) => {
    expect(badgeCount(entry(fields))).toBe(count);
  });
});

describe("indexEntries", () => {
  it.each([
    ["an index with trainers", { version: "1", trainers: [{ id: "a" }, { id: "b" }] }, ["a", "b"]],
    ["an index without trainers", { version: "1" }, []],
    ["trainers that are not a list", { trainers: "a" }, []],
    ["no object at all", null, []],
    ["items that are not objects are left out", { trainers: [1, null, { id: "a" }, ["b"], "c"] }, ["a"]],
  ])("%s", (_, answer, ids) => {
    expect(indexEntries(answer).map((e) => e.id)).toEqual(ids);
  });
});

describe("isInstallableTrainer", () => {
  const trainer = { id: "t", title: "T", executable: "t.exe", version: "1", author: "", cheats: [] };

  it.each([
    ["a trainer record with an empty cheat list", trainer, true],
    ["a record without an executable", { ...trainer, executable: undefined }, false],
    ["a record whose id is a number", { ...trainer, id: 7 }, false],
    ["a summary without cheats", { id: "t", title: "T", executable: "t.exe", cheats_count: 3 }, false],
    ["a cheats field that is no list", { ...trainer, cheats: {} }, false],
    ["the simulator's true", true, false],
    ["null", null, false],
    ["a list", [trainer], false],
  ])("%s: %s", (_, answer, installable) => {
    expect(isInstallableTrainer(answer)).toBe(installable);
  });
});

describe("catalogueHost", () => {
  it.each([
    ["https://catalogue.pistonveil.invalid/api/v1", "catalogue.pistonveil.invalid"],
    ["https://127.0.0.1:29613/api/v1", "127.0.0.1"],
    ["not an address", "not an address"],
  ])("%s gives %s", (base, host) => {
    expect(catalogueHost(base)).toBe(host);
  });
});

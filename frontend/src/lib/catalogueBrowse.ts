// The catalogue browser's pure rules: reading the index, search, paging, badges and downloads.
import type { TrainerManifest, TrainerSummary } from "../types/records";

/** Entries shown on one page of the browser. */
export const CATALOGUE_PAGE_SIZE = 48;

/** Badge count of an entry that states no count and carries no cheats. */
export const DEFAULT_CHEAT_COUNT = 5;

/**
 * One entry of the index: a summary from the catalogue service, or a full trainer record when the
 * index came from the built-in catalogue. Read only through the helpers below, which take any
 * field of the wrong type as absent, because an index read straight from the service may hold
 * anything.
 */
export type CatalogueEntry = (TrainerSummary | TrainerManifest) & Record<string, unknown>;

function isObject(value: unknown): value is Record<string, unknown> {
  return typeof value === "object" && value !== null && !Array.isArray(value);
}

function text(value: unknown): string {
  return typeof value === "string" ? value : "";
}

/**
 * The `trainers` list of an index answer: empty when the answer has none; items that are not
 * objects are left out, so every entry can be drawn.
 */
export function indexEntries(answer: unknown): CatalogueEntry[] {
  if (!isObject(answer) || !Array.isArray(answer.trainers)) return [];
  return answer.trainers.filter(isObject) as CatalogueEntry[];
}

export function entryTitle(entry: CatalogueEntry): string {
  return text(entry.title);
}

export function entryExecutable(entry: CatalogueEntry): string {
  return text(entry.executable);
}

/** The author, or "" when it is absent or not text. */
export function entryAuthor(entry: CatalogueEntry): string {
  return text(entry.author);
}

/** The entry's cheats when it carries a list of them, else an empty list. */
export function entryCheats(entry: CatalogueEntry): unknown[] {
  return Array.isArray(entry.cheats) ? (entry.cheats as unknown[]) : [];
}

/** `cheats_count` when it is a number other than 0, else the number of cheats when not 0, else 5. */
export function badgeCount(entry: CatalogueEntry): number {
  const stated = entry.cheats_count;
  if (typeof stated === "number" && stated !== 0) return stated;
  const carried = entryCheats(entry).length;
  return carried !== 0 ? carried : DEFAULT_CHEAT_COUNT;
}

/**
 * The entries that pass the search text, in index order: all of them for a blank text, else those
 * whose title or executable, or non-empty author, contains the trimmed text ignoring case.
 */
export function filterEntries<E extends CatalogueEntry>(entries: E[], searchText: string): E[] {
  const query = searchText.trim().toLowerCase();
  if (query === "") return entries;
  return entries.filter((entry) => {
    const author = entryAuthor(entry);
    return (
      entryTitle(entry).toLowerCase().includes(query) ||
      entryExecutable(entry).toLowerCase().includes(query) ||
      (author !== "" && author.toLowerCase().includes(query))
    );
  });
}

/** Number of pages for that many passing entries; at least 1. */
export function pageCount(passing: number): number {
  return Math.max(1, Math.ceil(passing / CATALOGUE_PAGE_SIZE));
}

/** The entries of page `page`, counted from 1. */
export function pageEntries<E>(entries: E[], page: number): E[] {
  return entries.slice((page - 1) * CATALOGUE_PAGE_SIZE, page * CATALOGUE_PAGE_SIZE);
}

/**
 * True for an answer that can be installed as a trainer: an object with text `id`, `title` and
 * `executable` and a `cheats` list.
 */
export function isInstallableTrainer(answer: unknown): answer is TrainerManifest {
  return (
    isObject(answer) &&
    typeof answer.id === "string" &&
    typeof answer.title === "string" &&
    typeof answer.executable === "string" &&
    Array.isArray(answer.cheats)
  );
}

/** The host name of the catalogue's base address, or the address itself when it cannot be parsed. */
export function catalogueHost(baseUrl: string): string {
  try {
    return new URL(baseUrl).hostname;
  } catch {
    return baseUrl;
  }
}

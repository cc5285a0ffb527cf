import { act, fireEvent, render, screen, within } from "@testing-library/react";
import { beforeEach, describe, expect, it, vi } from "vitest";
import { CommandApi } from "../api/commandApi";
import { BuiltInCatalogue } from "../data/builtInCatalogue";
import { SoundEngine } from "../sound/soundEngine";
import type { TrainerManifest, TrainerSummary } from "../types/records";
import { CloudBrowser } from "./CloudBrowser";

/** The fields that the catalogue's summary and the trainer of game `id` have alike. */
function game(id: string) {
  return { id, title: `Game ${id}`, executable: `${id}.exe`, version: "1", author: "Someone" };
}

function summary(id: string, fields: Partial<TrainerSummary> = {}): TrainerSummary {
  return { ...game(id), cheats_count: 3, ...fields };
}

function trainer(id: string, cheatCount = 2): TrainerManifest {
  return {
    ...game(id),
    cheats: Array.from({ length: cheatCount }, (_, i) => ({
      id: `${id}_${i + 1}`,
      name: `Cheat ${i + 1}`,
      category: "General Mechanics",
      cheat_type: "toggle",
      is_enabled: false,
    })),
  };
}

const many = (n: number) => Array.from({ length: n }, (_, i) => summary(`g${i + 1}`));

interface Deferred<T> {
  promise: Promise<T>;
  resolve: (value: T) => void;
  reject: (error: unknown) => void;
}

function deferred<T>(): Deferred<T> {
  let resolve!: (value: T) => void;
  let reject!: (error: unknown) => void;
  const promise = new Promise<T>((res, rej) => ((resolve = res), (reject = rej)));
  return { promise, resolve, reject };
}

let sounds: { tick: ReturnType<typeof vi.fn>; chime: ReturnType<typeof vi.fn> };

beforeEach(() => {
  sounds = {
    tick: vi.spyOn(SoundEngine, "playDialTick").mockImplementation(() => undefined) as never,
    chime: vi.spyOn(SoundEngine, "playAetherChime").mockImplementation(() => undefined) as never,
  };
});

async function show(index: unknown, localTrainers: TrainerManifest[] = []) {
  const fetchIndex = vi.spyOn(CommandApi, "fetchCloudIndex").mockResolvedValue(index);
  const onInstallTrainer = vi.fn();
  const view = render(<CloudBrowser onInstallTrainer={onInstallTrainer} localTrainers={localTrainers} />);
  await act(async () => undefined);
  return { fetchIndex, onInstallTrainer, ...view };
}

const status = () => document.querySelector("[data-part='status']")?.textContent;
const cardTitles = () => screen.queryAllByRole("article").map((card) => card.getAttribute("aria-label"));
const card = (title: string) => within(screen.getByRole("article", { name: title }));
const search = () => screen.getByRole("textbox", { name: "Search trainers" });

describe("CloudBrowser on showing", () => {
  it("loads the index at once and heads the list with its host, count and focused search", async () => {
    const { fetchIndex } = await show({ trainers: many(1234) });
    expect(fetchIndex).toHaveBeenCalledOnce();
    expect(sounds.tick).toHaveBeenCalledOnce();
    expect(screen.getByText("Central Aether Network • catalogue.pistonveil.invalid")).toBeInTheDocument();
    expect(screen.getByText("1,234 games")).toBeInTheDocument();
    // A full page of cards makes role queries (which compute every element's style) slow on a
    // busy machine; label and text lookups find the same elements.
    const field = screen.getByLabelText("Search trainers");
    expect(field).toHaveFocus();
    expect(field).toHaveAttribute(
      "placeholder",
      "Search across 2,961 games by title (e.g. Elden Ring, Resident Evil, Assassin's Creed)...",
    );
    expect(screen.getByText("Refresh Database").closest("button")).toBeEnabled();
  });

  it("offers the popular titles in their order", async () => {
    await show({ trainers: [] });
    const titles = screen.getAllByRole("button").map((button) => button.textContent);
    expect(titles.slice(titles.indexOf("Elden Ring"), titles.indexOf("Doom") + 1)).toEqual([
      "Elden Ring",
      "Cyberpunk",
      "Rimworld",
      "Far Cry",
      "Assassin",
      "Resident Evil",
      "Dark Souls",
      "Skyrim",
      "Witcher",
      "Fallout",
      "Doom",
    ]);
  });

  it("marks an entry installed as soon as the list arrives when the library has its id", async () => {
    await show({ trainers: [summary("a"), summary("b")] }, [trainer("b")]);
    expect(card("Game a").getByRole("button")).toHaveTextContent("Get Trainer");
    expect(card("Game b").getByRole("button")).toHaveTextContent("Installed");
  });

  it.each([
    ["a stated count", summary("a", { cheats_count: 45 }), "45 Cheats"],
    ["a count of 0 and no cheats", summary("a", { cheats_count: 0 }), "5 Cheats"],
    ["a built-in record without a count", trainer("a", 4), "4 Cheats"],
  ])("badges an entry with %s as %s, and names the author or Community", async (_, record, badge) => {
    await show({ trainers: [record, summary("b", { author: "" })] });
    expect(card("Game a").getByText(badge)).toBeInTheDocument();
    expect(card("Game a").getByText("Someone")).toBeInTheDocument();
    expect(card("Game b").getByText("Community")).toBeInTheDocument();
  });
});

describe("the index load", () => {
  it.each([
    ["an answer without trainers empties the list", async () => ({ version: "1" }), []],
    ["a load that fails keeps the list", () => Promise.reject(new Error("down")), ["Game a", "Game b"]],
  ])("%s and clears the loading state", async (_, answer, titles) => {
    const { fetchIndex } = await show({ trainers: [summary("a"), summary("b")] });
    const pending = deferred<void>();
    fetchIndex.mockImplementationOnce(async () => {
      await pending.promise;
      return answer();
    });
    const refresh = screen.getByRole("button", { name: "Refresh Database" });
    fireEvent.click(refresh);
    expect(refresh).toBeDisabled();
    expect(refresh.querySelector("[data-icon='refresh-cw']")).toHaveClass("animate-spin");
    await act(async () => pending.resolve());
    expect(cardTitles()).toEqual(titles);
    expect(refresh).toBeEnabled();
    expect(sounds.tick).toHaveBeenCalledTimes(2);
  });

  it("says above the built-in list that the catalogue was unreachable, until a load reaches it", async () => {
    const { fetchIndex } = await show({ trainers: [summary("a")] });
    const note = () => screen.queryByRole("note")?.textContent ?? null;
    expect(note()).toBeNull();
    fetchIndex.mockImplementationOnce(async (onUnreachable) => {
      onUnreachable?.("Failed to reach cloud server: error sending request");
      return { trainers: BuiltInCatalogue };
    });
    await act(async () => fireEvent.click(screen.getByRole("button", { name: "Refresh Database" })));
    expect(note()).toBe(
      "Catalogue unreachable: Failed to reach cloud server: error sending request. Showing the built-in trainers.",
    );
    expect(cardTitles()).toContain(BuiltInCatalogue[0]!.title);
    await act(async () => fireEvent.click(screen.getByRole("button", { name: "Refresh Database" })));
    expect(note()).toBeNull();
    expect(cardTitles()).toEqual(["Game a"]);
  });

  it("shows the last page when a refresh shortens the list below the page shown", async () => {
    const { fetchIndex } = await show({ trainers: many(100) });
    fireEvent.click(screen.getByRole("button", { name: "Next" }));
    fireEvent.click(screen.getByRole("button", { name: "Next" }));
    fetchIndex.mockResolvedValueOnce({ trainers: many(60) });
    await act(async () => fireEvent.click(screen.getByRole("button", { name: "Refresh Database" })));
    expect(status()).toBe("Showing 60 matching games (Page 2 of 2)");
    expect(cardTitles()).toHaveLength(12);
  });
});

describe("paging", () => {
  it.each([
    [48, "Showing 48 matching games", false],
    [49, "Showing 49 matching games (Page 1 of 2)", true],
  ])("%i entries: %s", async (n, line, paged) => {
    await show({ trainers: many(n) });
    expect(status()).toBe(line);
    expect(cardTitles()).toHaveLength(48);
    expect(screen.queryByRole("navigation", { name: "Pages" }) !== null).toBe(paged);
    expect(screen.queryByRole("button", { name: "Next page" }) !== null).toBe(paged);
  });

  it.each([
    ["the bottom pager", "Previous", "Next"],
    ["the status line's pager", "Previous page", "Next page"],
  ])("%s moves one page with a tick and stops at the ends", async (_, previousName, nextName) => {
    await show({ trainers: many(49) });
    const previous = screen.getByRole("button", { name: previousName });
    const next = screen.getByRole("button", { name: nextName });
    expect(previous).toBeDisabled();
    sounds.tick.mockClear();
    fireEvent.click(next);
    expect(sounds.tick).toHaveBeenCalledOnce();
    expect(cardTitles()).toEqual(["Game g49"]);
    expect(status()).toBe("Showing 49 matching games (Page 2 of 2)");
    expect(screen.getByText("2 / 2")).toBeInTheDocument();
    expect(screen.getByRole("navigation", { name: "Pages" })).toHaveTextContent("Page 2 of 2");
    expect(next).toBeDisabled();
    fireEvent.click(previous);
    expect(cardTitles()).toHaveLength(48);
  });
});

describe("search", () => {
  const library = [
    trainer("mirage"),
    { ...trainer("valhalla"), title: "Assassin's Creed Valhalla", author: "Vextor Trainer" },
    ...many(60),
  ].map((record) => (record.id === "mirage" ? { ...record, title: "Assassin's Creed Mirage" } : record));

  it("filters the status line's count while the header keeps counting every entry", async () => {
    await show({ trainers: library });
    fireEvent.change(search(), { target: { value: "  vextor " } });
    expect(status()).toBe("Showing 1 matching games");
    expect(cardTitles()).toEqual(["Assassin's Creed Valhalla"]);
    expect(screen.getByText("62 games")).toBeInTheDocument();
  });

  it("puts a popular title into the field with a tick and starts again from page 1", async () => {
    await show({ trainers: library });
    fireEvent.click(screen.getByRole("button", { name: "Next" }));
    sounds.tick.mockClear();
    fireEvent.click(screen.getByRole("button", { name: "Assassin" }));
    expect(sounds.tick).toHaveBeenCalledOnce();
    expect(search()).toHaveValue("Assassin");
    expect(cardTitles()).toEqual(["Assassin's Creed Mirage", "Assassin's Creed Valhalla"]);
    fireEvent.click(screen.getByRole("button", { name: "Clear search" }));
    expect(search()).toHaveValue("");
    expect(screen.queryByRole("button", { name: "Clear search" })).toBeNull();
    expect(status()).toBe("Showing 62 matching games (Page 1 of 2)");
  });
});

describe("install", () => {
  const downloaded = trainer("a", 3);

  it.each([
    ["a record with cheats goes in without a download", trainer("a"), undefined, trainer("a"), 1],
    ["a summary goes in as the downloaded trainer", summary("a"), async () => downloaded, downloaded, 1],
    [
      "a failed download installs the summary itself",
      summary("a"),
      () => Promise.reject(new Error("Trainer not found")),
      summary("a"),
      0,
    ],
    [
      "an answer that is no trainer installs the summary itself",
      summary("a"),
      async () => true,
      summary("a"),
      0,
    ],
    [
      "a trainer without an executable is no trainer",
      summary("a"),
      async () => ({ ...downloaded, executable: 1 }),
      summary("a"),
      0,
    ],
  ])("%s", async (_, entry, download, installed, chimes) => {
    const fetchTrainer = vi
      .spyOn(CommandApi, "fetchCloudTrainer")
      .mockImplementation(download ?? (async () => null));
    const { onInstallTrainer } = await show({ trainers: [entry] });
    sounds.tick.mockClear();
    await act(async () => fireEvent.click(card("Game a").getByRole("button", { name: /Get Trainer/ })));
    expect(fetchTrainer.mock.calls).toEqual(download ? [["a"]] : []);
    expect(onInstallTrainer).toHaveBeenCalledExactlyOnceWith(installed);
    expect(sounds.tick).toHaveBeenCalledOnce();
    expect(sounds.chime).toHaveBeenCalledTimes(chimes);
    expect(card("Game a").getByRole("button")).toHaveTextContent("Installed");
  });

  it("can install an installed entry again", async () => {
    const { onInstallTrainer } = await show({ trainers: [trainer("a")] }, [trainer("a")]);
    fireEvent.click(card("Game a").getByRole("button", { name: /Installed/ }));
    expect(onInstallTrainer).toHaveBeenCalledOnce();
  });

  it("marks one entry downloading at a time, and the end of any download clears the mark", async () => {
    const downloads = { a: deferred<unknown>(), b: deferred<unknown>() };
    vi.spyOn(CommandApi, "fetchCloudTrainer").mockImplementation((id) => downloads[id as "a" | "b"].promise);
    const { onInstallTrainer } = await show({ trainers: [summary("a"), summary("b")] });
    fireEvent.click(card("Game a").getByRole("button"));
    expect(card("Game a").getByRole("button")).toHaveTextContent("Downloading...");
    expect(card("Game a").getByRole("button")).toBeDisabled();
    fireEvent.click(card("Game b").getByRole("button"));
    expect(card("Game a").getByRole("button")).toHaveTextContent("Get Trainer");
    expect(card("Game b").getByRole("button")).toHaveTextContent("Downloading...");
    await act(async () => downloads.a.resolve(trainer("a")));
    expect(onInstallTrainer).toHaveBeenCalledWith(trainer("a"));
    expect(card("Game a").getByRole("button")).toHaveTextContent("Installed");
    expect(card("Game b").getByRole("button")).toHaveTextContent("Get Trainer");
  });

  it("drops a download that ends after the screen was left", async () => {
    const download = deferred<unknown>();
    vi.spyOn(CommandApi, "fetchCloudTrainer").mockReturnValue(download.promise);
    const { onInstallTrainer, unmount } = await show({ trainers: [summary("a")] });
    fireEvent.click(card("Game a").getByRole("button"));
    unmount();
    await act(async () => download.resolve(trainer("a")));
    expect(onInstallTrainer).not.toHaveBeenCalled();
    expect(sounds.chime).not.toHaveBeenCalled();
  });
});

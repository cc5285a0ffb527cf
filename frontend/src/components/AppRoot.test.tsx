import { act, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { CommandApi } from "../api/commandApi";
import { SIMULATED_PROCESSES } from "../api/simulator";
import { BuiltInCatalogue } from "../data/builtInCatalogue";
import { LIBRARY_KEY, LIBRARY_VERSION_KEY, UNREADABLE_LIBRARY_KEY } from "../lib/libraryStorage";
import { SoundEngine } from "../sound/soundEngine";
import type { ProcessInfo, TrainerManifest } from "../types/records";
import { AppRoot } from "./AppRoot";

// The screens stand in as probes that keep the props the root gives them.
const shown = vi.hoisted(() => ({ screen: "", props: {} as Record<string, unknown>, failure: "" }));
vi.mock("../screens/Dashboard", () => ({
  Dashboard: (props: Record<string, unknown>) => {
    if (shown.failure) throw new Error(shown.failure);
    return ((shown.screen = "dashboard"), (shown.props = props), null);
  },
}));
vi.mock("../screens/ForgeWizard", () => ({
  ForgeWizard: (props: Record<string, unknown>) => ((shown.screen = "wizard"), (shown.props = props), null),
}));
vi.mock("../screens/Workshop", () => ({
  Workshop: (props: Record<string, unknown>) => ((shown.screen = "workshop"), (shown.props = props), null),
}));
vi.mock("../screens/CloudBrowser", () => ({
  CloudBrowser: (props: Record<string, unknown>) => ((shown.screen = "cloud"), (shown.props = props), null),
}));

type Handler = (...args: unknown[]) => void;
const prop = <T,>(name: string) => shown.props[name] as T;
const handler = (name: string) => prop<Handler>(name);
const selectedId = () => prop<TrainerManifest | null>("selectedTrainer")?.id ?? null;
const libraryIds = () => prop<TrainerManifest[]>("trainers").map((trainer) => trainer.id);

const simulatedList = (): ProcessInfo[] => SIMULATED_PROCESSES.map((p) => ({ ...p }));
const palworldOnly: ProcessInfo[] = [
  { pid: 14028, name: "Palworld-Win64-Shipping.exe", title: "Palworld", memory_mb: 4210 },
  { pid: 4120, name: "steam.exe", title: "Steam", memory_mb: 180 },
];

function mine(id: string, title = id): TrainerManifest {
  return { id, title, executable: `${id}.exe`, version: "1", author: "me", cheats: [] };
}

async function flush(ms = 0) {
  await act(() => vi.advanceTimersByTimeAsync(ms));
}

async function start(list: () => Promise<ProcessInfo[]>) {
  const listProcesses = vi.spyOn(CommandApi, "listProcesses").mockImplementation(list);
  render(<AppRoot />);
  await flush();
  return listProcesses;
}

const picker = () => screen.getByRole("combobox", { name: "Target process" }) as HTMLSelectElement;

beforeEach(() => {
  vi.useFakeTimers();
  for (const sound of ["playSwitch", "playDialTick", "playAetherChime", "playSteamHiss"] as const) {
    vi.spyOn(SoundEngine, sound).mockImplementation(() => undefined);
  }
});

afterEach(() => {
  vi.useRealTimers();
  vi.restoreAllMocks();
  SoundEngine.isMuted = false;
  shown.failure = "";
});

const notice = () => screen.queryByRole("alert")?.textContent ?? null;
const store = (library: unknown[]) => {
  localStorage.setItem(LIBRARY_VERSION_KEY, "4.0.0");
  localStorage.setItem(LIBRARY_KEY, JSON.stringify(library));
};

describe("AppRoot at start", () => {
  it("stores the built-in library with its marker and shows the dashboard with palworld", async () => {
    await start(async () => []);
    expect(localStorage.getItem(LIBRARY_VERSION_KEY)).toBe("4.0.0");
    expect(JSON.parse(localStorage.getItem(LIBRARY_KEY) ?? "null")).toEqual(BuiltInCatalogue);
    expect(shown.screen).toBe("dashboard");
    expect(libraryIds()).toEqual(BuiltInCatalogue.map((trainer) => trainer.id));
    expect(selectedId()).toBe("palworld");
  });

  it("keeps the built-in palworld selected though the stored library lacks it", async () => {
    localStorage.setItem(LIBRARY_VERSION_KEY, "4.0.0");
    localStorage.setItem(LIBRARY_KEY, JSON.stringify([mine("a")]));
    await start(async () => []);
    expect(libraryIds()).toEqual(["a"]);
    expect(selectedId()).toBe("palworld");
  });

  it("attaches to bg3.exe with the simulator's list and selects its trainer", async () => {
    await start(async () => simulatedList());
    expect(picker().value).toBe("6540");
    expect(prop("selectedPid")).toBe(6540);
    expect(selectedId()).toBe("baldurs_gate_3");
  });
});

describe("the process poll", () => {
  it("refreshes every 5 seconds and starts over at once when the library changes", async () => {
    const listProcesses = await start(async () => []);
    expect(listProcesses).toHaveBeenCalledTimes(1);
    await flush(5000);
    expect(listProcesses).toHaveBeenCalledTimes(2);
    await flush(3000);
    act(() => handler("onDeleteGame")("far_cry_6"));
    await flush();
    expect(listProcesses).toHaveBeenCalledTimes(3);
    await flush(2000);
    expect(listProcesses).toHaveBeenCalledTimes(3);
    await flush(3000);
    expect(listProcesses).toHaveBeenCalledTimes(4);
  });

  it("keeps the list and selection when a refresh fails", async () => {
    let answer: () => Promise<ProcessInfo[]> = async () => palworldOnly;
    await start(() => answer());
    expect(picker().value).toBe("14028");
    answer = async () => Promise.reject(new Error("Command list_processes_cmd not found"));
    await flush(5000);
    expect(prop<ProcessInfo[]>("processes")).toEqual(palworldOnly);
    expect(picker().value).toBe("14028");
    expect(selectedId()).toBe("palworld");
  });

  it("does not undo a process chosen by hand", async () => {
    await start(async () => palworldOnly);
    fireEvent.change(picker(), { target: { value: "4120" } });
    await flush(10_000);
    expect(picker().value).toBe("4120");
  });

  it("attaches again after the selection is cleared", async () => {
    await start(async () => palworldOnly);
    fireEvent.change(picker(), { target: { value: "" } });
    act(() => handler("onSelectTrainer")(mine("other")));
    await flush(5000);
    expect(picker().value).toBe("14028");
    expect(selectedId()).toBe("palworld");
  });
});

describe("the library handlers", () => {
  beforeEach(() => {
    localStorage.setItem(LIBRARY_VERSION_KEY, "4.0.0");
    localStorage.setItem(LIBRARY_KEY, JSON.stringify([mine("a", "Alpha"), mine("b", "Beta")]));
  });

  const stored = () =>
    (JSON.parse(localStorage.getItem(LIBRARY_KEY) ?? "[]") as TrainerManifest[]).map((t) => t.id);

  it.each([
    ["installing a new id puts it on top", "onInstallTrainer", [mine("c")], ["c", "a", "b"], "c"],
    ["installing a known id keeps its place", "onInstallTrainer", [mine("b", "Beta 2")], ["a", "b"], "b"],
    ["importing goes through the same rule", "onImportTrainer", [mine("c")], ["c", "a", "b"], "c"],
  ])("%s, selects it and shows the dashboard", async (_, name, args, ids, selected) => {
    await start(async () => []);
    act(() => handler("onOpenCloud")());
    expect(shown.screen).toBe("cloud");
    if (name === "onImportTrainer")
      act(() => fireEvent.click(screen.getByRole("button", { name: "⚙️ Workshop" })));
    act(() => handler(name)(...args));
    expect(shown.screen).toBe("dashboard");
    expect(libraryIds()).toEqual(ids);
    expect(stored()).toEqual(ids);
    expect(selectedId()).toBe(selected);
  });

  it.each([
    ["deleting the selected trainer selects the first left", "b", ["a"], "a"],
    ["deleting another keeps the selection", "a", ["b"], "b"],
  ])("%s", async (_, id, ids, selected) => {
    await start(async () => []);
    act(() => handler("onSelectTrainer")(mine("b", "Beta")));
    act(() => handler("onDeleteGame")(id));
    expect(libraryIds()).toEqual(ids);
    expect(selectedId()).toBe(selected);
    expect(SoundEngine.playDialTick).toHaveBeenCalled();
  });

  it("resets the whole library, stores it at once and chimes", async () => {
    const confirm = vi.spyOn(window, "confirm").mockReturnValue(true);
    await start(async () => []);
    localStorage.setItem(LIBRARY_VERSION_KEY, "changed");
    fireEvent.click(screen.getByTitle("Reset all games to official Vextor dataset"));
    expect(confirm).toHaveBeenCalledExactlyOnceWith(
      "Reset the library to the built-in trainers? 2 downloaded trainers will be removed.",
    );
    expect(stored()).toEqual(BuiltInCatalogue.map((trainer) => trainer.id));
    expect(localStorage.getItem(LIBRARY_VERSION_KEY)).toBe("changed");
    expect(selectedId()).toBe("palworld");
    expect(SoundEngine.playAetherChime).toHaveBeenCalledOnce();
  });

  it.each([
    ["a built-in id replaces the entry and chimes", "far_cry_6", 1],
    ["an id without a built-in record changes nothing", "a", 0],
  ])("resetting %s", async (_, id, chimes) => {
    localStorage.setItem(LIBRARY_KEY, JSON.stringify([mine("a"), { ...mine("far_cry_6"), title: "Mine" }]));
    await start(async () => []);
    act(() => handler("onResetGame")(id));
    const builtIn = BuiltInCatalogue.find((trainer) => trainer.id === "far_cry_6");
    expect(prop<TrainerManifest[]>("trainers")[1]?.title).toBe(chimes ? builtIn?.title : "Mine");
    expect(selectedId()).toBe(chimes ? "far_cry_6" : "palworld");
    expect(SoundEngine.playAetherChime).toHaveBeenCalledTimes(chimes);
  });

  it.each([
    ["BETA", ["a", "b"], "b"],
    ["Hollow Knight", ["game_", "a", "b"], "game_"],
  ])("a cheat forged for %s lands in the library and the dashboard opens", async (title, ids, selected) => {
    await start(async () => []);
    act(() => handler("onOpenWizardForGame")(title));
    expect(shown.screen).toBe("wizard");
    expect(prop("targetGame")).toBe(title);
    const cheat = {
      id: "x",
      name: "X",
      category: "General Mechanics",
      cheat_type: "toggle",
      is_enabled: false,
    };
    act(() => handler("onCheatCreated")(cheat, title));
    expect(shown.screen).toBe("dashboard");
    expect(libraryIds().map((id) => id.replace(/^game_\d+$/, "game_"))).toEqual(ids);
    expect(selectedId()?.replace(/^game_\d+$/, "game_")).toBe(selected);
    expect(prop<TrainerManifest | null>("selectedTrainer")?.cheats).toContainEqual(cheat);
  });

  it("opens the wizard from its tab without a target game", async () => {
    await start(async () => []);
    act(() => handler("onOpenWizardForGame")("Alpha"));
    fireEvent.click(screen.getByRole("button", { name: "🕹️ Dashboard" }));
    fireEvent.click(screen.getByRole("button", { name: "🔮 Alchemist Wizard" }));
    expect(shown.screen).toBe("wizard");
    expect(prop("targetGame")).toBeUndefined();
  });
});

describe("the mute button", () => {
  it("flips the sound engine and the button", async () => {
    await start(async () => []);
    fireEvent.click(screen.getByTitle("Mute Sound FX"));
    expect(SoundEngine.getIsMuted()).toBe(true);
    fireEvent.click(screen.getByTitle("Unmute Mechanical Sound FX"));
    expect(SoundEngine.getIsMuted()).toBe(false);
  });
});

const imported = (id: string): TrainerManifest => ({ ...mine(id), author: "Imported from Cheat Engine" });
const forgedCheat = (n: number) => ({
  id: `custom_${n}`,
  name: `Forged ${n}`,
  category: "General Mechanics",
  cheat_type: "toggle",
  is_enabled: false,
});
const builtIn = (id: string) => structuredClone(BuiltInCatalogue.find((t) => t.id === id) as TrainerManifest);
const withForged = (trainer: TrainerManifest, ...ns: number[]) => ({
  ...trainer,
  cheats: [...trainer.cheats, ...ns.map(forgedCheat)],
});

describe("asking before the player's own work is removed", () => {
  const pressReset = () => fireEvent.click(screen.getByTitle("Reset all games to official Vextor dataset"));

  it.each<[string, unknown[], string | null]>([
    [
      "imported trainers and a forged cheat",
      [imported("imported_a"), withForged(builtIn("palworld"), 1), imported("imported_b")],
      "Reset the library to the built-in trainers? 2 imported trainers and 1 forged cheat will be removed.",
    ],
    [
      "a forged trainer and a downloaded one",
      [
        { ...mine("game_1"), author: "You (Pistonveil Alchemist)", cheats: [forgedCheat(1), forgedCheat(2)] },
        mine("x"),
      ],
      "Reset the library to the built-in trainers? 1 downloaded trainer and 2 forged cheats will be removed.",
    ],
    ["only built-in trainers, some deleted", [builtIn("far_cry_6"), builtIn("palworld")], null],
  ])("the header's reset with %s", async (_, library, question) => {
    store(library);
    const confirm = vi.spyOn(window, "confirm").mockReturnValue(false);
    await start(async () => []);
    pressReset();
    if (question === null) {
      expect(confirm).not.toHaveBeenCalled();
      expect(libraryIds()).toEqual(BuiltInCatalogue.map((t) => t.id));
      return;
    }
    expect(confirm).toHaveBeenCalledExactlyOnceWith(question);
    expect(libraryIds()).toEqual(library.map((t) => (t as TrainerManifest).id));
    expect(SoundEngine.playAetherChime).not.toHaveBeenCalled();
  });

  it.each([
    ["declined, keeps the forged cheats and the tab", false, ["custom_3", "custom_4"], "cloud"],
    ["accepted, installs the download", true, [], "dashboard"],
  ])("a catalogue reinstall over forged cheats, %s", async (_, answer, forgedLeft, tab) => {
    store([mine("a"), withForged(mine("rimworld", "Rimworld"), 3, 4)]);
    const confirm = vi.spyOn(window, "confirm").mockReturnValue(answer);
    await start(async () => []);
    act(() => handler("onOpenCloud")());
    act(() => handler("onInstallTrainer")({ ...mine("rimworld", "Rimworld"), version: "2" }));
    expect(confirm).toHaveBeenCalledExactlyOnceWith(
      "Reinstall Rimworld from the catalogue? 2 forged cheats will be removed.",
    );
    expect(shown.screen).toBe(tab);
    const rimworld = prop<TrainerManifest[]>(
      "localTrainers" in shown.props ? "localTrainers" : "trainers",
    )[1];
    expect(rimworld?.cheats.map((c) => c.id)).toEqual(forgedLeft);
  });

  it("a catalogue install with no forged cheat at stake does not ask", async () => {
    store([mine("a"), mine("rimworld", "Rimworld")]);
    const confirm = vi.spyOn(window, "confirm");
    await start(async () => []);
    act(() => handler("onOpenCloud")());
    act(() => handler("onInstallTrainer")({ ...mine("rimworld", "Rimworld"), version: "2" }));
    expect(confirm).not.toHaveBeenCalled();
    expect(selectedId()).toBe("rimworld");
  });
});

describe("changes that land after a reset", () => {
  it.each(["onInstallTrainer", "onImportTrainer"])(
    "%s applies to the library as it is then, not as it was when the work began",
    async (name) => {
      store([imported("imported_a")]);
      vi.spyOn(window, "confirm").mockReturnValue(true);
      await start(async () => []);
      fireEvent.click(
        screen.getByRole("button", { name: name === "onImportTrainer" ? "⚙️ Workshop" : "☁️ Aether Cloud" }),
      );
      const lateInstall = handler(name);
      fireEvent.click(screen.getByTitle("Reset all games to official Vextor dataset"));
      act(() => lateInstall(mine("c")));
      expect(libraryIds()).toEqual(["c", ...BuiltInCatalogue.map((t) => t.id)]);
    },
  );
});

describe("saving the library", () => {
  const quota = () =>
    vi.spyOn(Storage.prototype, "setItem").mockImplementation(() => {
      throw new DOMException("The quota has been exceeded.", "QuotaExceededError");
    });
  const saveError =
    "Could not save the game library: The quota has been exceeded. Your last change will be lost when Pistonveil closes.";

  it("says once per run of failures that a change was not saved, and keeps it on screen", async () => {
    store([mine("a"), mine("b"), mine("c"), mine("d")]);
    await start(async () => []);
    expect(notice()).toBeNull();
    const refused = quota();
    act(() => handler("onDeleteGame")("a"));
    expect(notice()).toBe(saveError);
    fireEvent.click(screen.getByRole("button", { name: "Hide message" }));
    act(() => handler("onDeleteGame")("b"));
    expect(notice()).toBeNull();
    expect(libraryIds()).toEqual(["c", "d"]);

    refused.mockRestore();
    act(() => handler("onDeleteGame")("c"));
    expect(notice()).toBeNull();
    expect(JSON.parse(localStorage.getItem(LIBRARY_KEY) ?? "[]")).toEqual([mine("d")]);
    quota();
    act(() => handler("onDeleteGame")("d"));
    expect(notice()).toBe(saveError);
  });

  it("saves the other trainers when one cannot be written, naming it", async () => {
    store([mine("a")]);
    await start(async () => []);
    let deep: unknown = [];
    for (let i = 0; i < 100_000; i += 1) deep = [deep];
    const deepCheat = { id: "custom_1", name: "Deep", category: "", cheat_type: "toggle", is_enabled: false };
    fireEvent.click(screen.getByRole("button", { name: "🔮 Alchemist Wizard" }));
    act(() => handler("onCheatCreated")({ ...deepCheat, value: deep }, "Abyss"));
    expect(notice()).toMatch(/^Could not save "Abyss" \(.+\); the other trainers are saved\.$/);
    expect(JSON.parse(localStorage.getItem(LIBRARY_KEY) ?? "[]")).toEqual([mine("a")]);
  });
});

describe("a damaged stored library", () => {
  it.each([
    [
      "truncated text",
      '[{"id":"a","title":"Al',
      "The stored game library could not be read and was set aside; the built-in trainers are shown.",
    ],
    [
      "a list with one non-record",
      JSON.stringify([null, mine("a")]),
      "1 entry of the stored game library could not be read and was dropped; the other trainers are shown.",
    ],
    [
      "a list with two non-records",
      JSON.stringify([mine("a"), 3, {}]),
      "2 entries of the stored game library could not be read and were dropped; the other trainers are shown.",
    ],
  ])("with %s says what became of it", async (_, text, said) => {
    localStorage.setItem(LIBRARY_VERSION_KEY, "4.0.0");
    localStorage.setItem(LIBRARY_KEY, text);
    await start(async () => []);
    expect(notice()).toBe(said);
    expect(libraryIds()[0]).toBe(said.startsWith("The stored") ? BuiltInCatalogue[0]?.id : "a");
    if (said.startsWith("The stored")) expect(localStorage.getItem(UNREADABLE_LIBRARY_KEY)).toBe(text);
  });

  it("keeps a stored library that has no room to be set aside until the library changes", async () => {
    const text = '[{"id":"a","title":"Al';
    localStorage.setItem(LIBRARY_VERSION_KEY, "3.2.0");
    localStorage.setItem(LIBRARY_KEY, text);
    const setItem = Storage.prototype.setItem;
    const full = vi.spyOn(Storage.prototype, "setItem").mockImplementation(function (
      this: Storage,
      key,
      value,
    ) {
      if (key === UNREADABLE_LIBRARY_KEY)
        throw new DOMException("The quota has been exceeded.", "QuotaExceededError");
      setItem.call(this, key, value);
    });
    await start(async () => []);
    expect(notice()).toBe(
      "The stored game library could not be read, and there is no room to set it aside: the built-in trainers are shown, and your next change to the library will replace the unreadable copy.",
    );
    expect(libraryIds()).toEqual(BuiltInCatalogue.map((t) => t.id));
    await flush(10_000);
    expect([localStorage.getItem(LIBRARY_VERSION_KEY), localStorage.getItem(LIBRARY_KEY)]).toEqual([
      "3.2.0",
      text,
    ]);

    full.mockRestore();
    act(() => handler("onDeleteGame")("far_cry_6"));
    expect(JSON.parse(localStorage.getItem(LIBRARY_KEY) ?? "[]")).toHaveLength(BuiltInCatalogue.length - 1);
    expect(localStorage.getItem(LIBRARY_VERSION_KEY)).toBe("4.0.0");
  });

  it("drops a stored cheat whose name is no text, keeping its trainer and the cheat's text aside", async () => {
    const bad = {
      id: "custom_2",
      name: { text: "Gold" },
      category: "",
      cheat_type: "toggle",
      is_enabled: false,
    };
    const good = { ...bad, id: "custom_1", name: "Gold" };
    const text = JSON.stringify([{ ...mine("a"), cheats: [good, bad] }]);
    store([]);
    localStorage.setItem(LIBRARY_KEY, text);
    await start(async () => []);
    expect(notice()).toBe(
      "1 entry of the stored game library could not be read and was dropped; the other trainers are shown.",
    );
    expect(prop<TrainerManifest[]>("trainers")[0]?.cheats).toEqual([good]);
    expect(localStorage.getItem(UNREADABLE_LIBRARY_KEY)).toBe(text);
  });

  it("a screen that fails to draw shows the error and the way back", async () => {
    await start(async () => []);
    fireEvent.click(screen.getByRole("button", { name: "☁️ Aether Cloud" }));
    shown.failure = "Cannot read properties of null (reading 'title')";
    vi.spyOn(console, "error").mockImplementation(() => undefined);
    fireEvent.click(screen.getByRole("button", { name: "🕹️ Dashboard" }));
    expect(notice()).toContain("Cannot read properties of null (reading 'title')");
    expect(screen.getByRole("combobox", { name: "Target process" })).toBeInTheDocument();

    shown.failure = "";
    fireEvent.click(screen.getByRole("button", { name: "Back to the Game Library" }));
    expect(notice()).toBeNull();
    expect(shown.screen).toBe("dashboard");
    // The trainer it was drawing may be what failed: none is shown until the player picks one.
    expect(selectedId()).toBeNull();
    expect(prop("showNoTrainer")).toBe(true);
    fireEvent.click(screen.getByRole("button", { name: "☁️ Aether Cloud" }));
    fireEvent.click(screen.getByRole("button", { name: "🕹️ Dashboard" }));
    expect(prop("showNoTrainer")).toBe(false);
  });
});

import { act, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { CommandApi } from "../api/commandApi";
import { SIMULATED_PROCESSES } from "../api/simulator";
import { BuiltInCatalogue } from "../data/builtInCatalogue";
import { LIBRARY_KEY, LIBRARY_VERSION_KEY } from "../lib/libraryStorage";
import { SoundEngine } from "../sound/soundEngine";
import type { ProcessInfo, TrainerManifest } from "../types/records";
import { AppRoot } from "./AppRoot";

// The screens stand in as probes that keep the props the root gives them.
const shown = vi.hoisted(() => ({ screen: "", props: {} as Record<string, unknown> }));
vi.mock("../screens/Dashboard", () => ({
  Dashboard: (props: Record<string, unknown>) => ((shown.screen = "dashboard"), (shown.props = props), null),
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
  SoundEngine.isMuted = false;
});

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
    await start(async () => []);
    localStorage.setItem(LIBRARY_VERSION_KEY, "changed");
    fireEvent.click(screen.getByTitle("Reset all games to official Vextor dataset"));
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

import { act, fireEvent, render, screen, within } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { CommandApi } from "../api/commandApi";
import { BuiltInCatalogue } from "../data/builtInCatalogue";
import { SoundEngine } from "../sound/soundEngine";
import type { CheatItem, FrozenValue, PatchRecord, ProcessInfo, TrainerManifest } from "../types/records";
import { Dashboard, type Props } from "./Dashboard";
import { DashboardPatches } from "./dashboard/patchStore";

function cheat(fields: Partial<CheatItem> & { id: string }): CheatItem {
  return { name: fields.id, category: "", cheat_type: "toggle", is_enabled: false, ...fields };
}

const godMode = cheat({
  id: "drg_god",
  name: "God Mode",
  category: "Vigor & Defense",
  aob: "F3 0F 11 ?? ?? ?? 00 00",
  patch_enable: "90 90 90 90 90 90 90 90",
});
const ammo = cheat({
  id: "drg_ammo",
  name: "Infinite Ammo",
  category: "Arsenal & Supplies",
  pointer_base: "0x1A2B",
  value: 250,
});
const plain = cheat({ id: "drg_plain", name: "Low Gravity", category: "Locomotion & Physics" });
const credits = cheat({
  id: "drg_credits",
  name: "Credits",
  category: "Wealth & Commerce",
  cheat_type: "nixiecounter",
  pointer_base: "0x1A2B",
  value: 5,
});
const speed = cheat({ id: "drg_speed", name: "Run Speed", cheat_type: "gauge", value: 1 });

function game(cheats: CheatItem[], fields: Partial<TrainerManifest> = {}): TrainerManifest {
  return {
    id: "deep_rock",
    title: "Deep Rock Galactic",
    executable: "FSD-Win64-Shipping.exe",
    version: "1.39",
    author: "Miner",
    cover_url: "",
    cheats,
    ...fields,
  };
}

const otherGame = game([cheat({ id: "ow_1", name: "Fly" })], {
  id: "outer_wilds",
  title: "Outer Wilds",
  executable: "OuterWilds.exe",
});

const fsd: ProcessInfo = { pid: 4242, name: "FSD-Win64-Shipping.exe", title: "FSD", memory_mb: 3000 };
const steam: ProcessInfo = { pid: 77, name: "steam.exe", title: "Steam", memory_mb: 180 };

const record: PatchRecord = {
  address: 0x140001000,
  original_bytes: [0xf3, 0x0f, 0x11, 0x83, 0x48, 0x02, 0x00, 0x00],
  patch_bytes: [0x90, 0x90, 0x90, 0x90, 0x90, 0x90, 0x90, 0x90],
  is_enabled: true,
};

function propsWith(fields: Partial<Props> = {}): Props {
  return {
    trainers: [game([godMode, ammo, plain, credits, speed]), otherGame],
    selectedTrainer: null,
    onSelectTrainer: vi.fn(),
    selectedPid: null,
    onSelectPid: vi.fn(),
    processes: [],
    onOpenWizardForGame: vi.fn(),
    onOpenCloud: vi.fn(),
    onResetGame: vi.fn(),
    onResetAllGames: vi.fn(),
    onDeleteGame: vi.fn(),
    ...fields,
  };
}

interface CoreAnswers {
  read: () => Promise<number[] | null>;
  apply: () => Promise<PatchRecord>;
  unfreeze: () => Promise<boolean>;
  revert: () => Promise<boolean>;
  write: () => Promise<boolean>;
}

const noLocationText = (name: string) =>
  `"${name}" has no memory location yet, so nothing was changed in the game. Find its value with the Workshop or the Alchemist Wizard.`;

/**
 * The core's side: each method answers as a working core would unless told otherwise; calls are
 * logged in order, except the freezer's list, which answers the ids frozen so far.
 */
function core(answers: Partial<CoreAnswers> = {}) {
  const sent: string[] = [];
  // Each frozen id with the process it writes into.
  const frozen = new Map<string, number>();
  const log =
    <R,>(name: string, answer: () => Promise<R>) =>
    () => {
      sent.push(name);
      return answer();
    };
  return {
    sent,
    apply: vi
      .spyOn(CommandApi, "applyAoBPatch")
      .mockImplementation(log("apply", answers.apply ?? (async () => record))),
    read: vi.spyOn(CommandApi, "readMemory").mockImplementation(answers.read ?? (async () => [1, 0, 0, 0])),
    freeze: vi.spyOn(CommandApi, "freezeValueInt32").mockImplementation((id, pid) => {
      frozen.set(id, pid);
      return log("freeze", async () => true)();
    }),
    unfreeze: vi.spyOn(CommandApi, "unfreezeValue").mockImplementation((id) => {
      frozen.delete(id);
      return log("unfreeze", answers.unfreeze ?? (async () => true))();
    }),
    listFrozen: vi
      .spyOn(CommandApi, "listFrozen")
      .mockImplementation(async () =>
        [...frozen].map(([id, pid]): FrozenValue => ({
          id,
          pid,
          address: 6699,
          bytes: [1, 0, 0, 0],
          value_repr: "1",
        })),
      ),
    revert: vi
      .spyOn(CommandApi, "revertAoBPatch")
      .mockImplementation(log("revert", answers.revert ?? (async () => true))),
    write: vi
      .spyOn(CommandApi, "writeMemoryInt32")
      .mockImplementation(log("write", answers.write ?? (async () => true))),
  };
}

const sounds = () => ({
  tick: vi.spyOn(SoundEngine, "playDialTick").mockImplementation(() => undefined),
  toggle: vi.spyOn(SoundEngine, "playSwitch").mockImplementation(() => undefined),
  hiss: vi.spyOn(SoundEngine, "playSteamHiss").mockImplementation(() => undefined),
  clank: vi.spyOn(SoundEngine, "playValveClank").mockImplementation(() => undefined),
});

const toastText = () => screen.queryByRole("status")?.textContent ?? null;
const library = () => within(screen.getByRole("complementary", { name: "Game Library" }));
const entryTitles = () =>
  library()
    .queryAllByRole("listitem")
    .map((item) => item.querySelector(".font-display")?.textContent);
const switchOf = (name: string) => screen.getByRole("switch", { name: new RegExp(name) });
const panelTitle = () => screen.queryByRole("heading", { level: 1 })?.textContent ?? null;

async function settle() {
  await act(async () => {
    for (let i = 0; i < 5; i += 1) await Promise.resolve();
  });
}

async function press(element: HTMLElement) {
  fireEvent.click(element);
  await settle();
}

let sound: ReturnType<typeof sounds>;

beforeEach(() => {
  sound = sounds();
});

afterEach(() => {
  DashboardPatches.clear();
});

describe("the library column", () => {
  it("lists every trainer with its count, cover or gear and running mark", () => {
    const covered = game([], {
      id: "covered",
      title: "Covered",
      executable: "cov.exe",
      cover_url: "https://img.example/c.jpg",
    });
    const noList = {
      ...game([], { id: "bare", title: "Bare", executable: "bare.exe" }),
      cheats: undefined,
    } as unknown as TrainerManifest;
    render(
      <Dashboard
        {...propsWith({ trainers: [game([godMode, ammo]), covered, noList], processes: [steam, fsd] })}
      />,
    );
    expect(library().getByText("3 Installed")).toBeInTheDocument();
    const items = library().getAllByRole("listitem");
    expect(items.map((item) => within(item).getByText(/Cheats$/).textContent)).toEqual([
      "2 Cheats",
      "0 Cheats",
      "0 Cheats",
    ]);
    expect(items.map((item) => within(item).queryByText("● Running") !== null)).toEqual([true, false, false]);
    expect(items.map((item) => item.querySelector("[data-part=running-dot]") !== null)).toEqual([
      true,
      false,
      false,
    ]);
    expect(within(items[1]!).getByRole("img", { name: "Covered" })).toHaveAttribute(
      "src",
      "https://img.example/c.jpg",
    );
    expect(items[0]!.querySelector("svg[data-gear-color=brass]")).not.toBeNull();
  });

  it.each<[string, string, string[]]>([
    ["an empty text lets every entry pass", "", ["Deep Rock Galactic", "Outer Wilds"]],
    ["the title in any case", "OUTER", ["Outer Wilds"]],
    ["the executable", "fsd-win", ["Deep Rock Galactic"]],
    ["an untrimmed leading blank", " deep", []],
  ])("filters by %s", (_, text, titles) => {
    render(<Dashboard {...propsWith()} />);
    fireEvent.change(library().getByPlaceholderText("Search installed games..."), {
      target: { value: text },
    });
    expect(entryTitles()).toEqual(titles);
    expect(library().queryByText(`No game matches "${text}"`) !== null).toBe(titles.length === 0);
    expect(library().getByText("2 Installed")).toBeInTheDocument();
  });

  it("shows the no-match line for an empty library, with its link to the catalogue", () => {
    const props = propsWith({ trainers: [] });
    render(<Dashboard {...props} />);
    expect(library().getByText("0 Installed")).toBeInTheDocument();
    expect(library().getByText('No game matches ""')).toBeInTheDocument();
    fireEvent.click(library().getByRole("button", { name: "Search in Aether Cloud" }));
    expect(props.onOpenCloud).toHaveBeenCalledOnce();
    expect(screen.getByText("No Game Selected")).toBeInTheDocument();
  });

  it("empties the search with its x button", () => {
    render(<Dashboard {...propsWith()} />);
    const field = library().getByPlaceholderText("Search installed games...");
    expect(library().queryByRole("button", { name: "Clear search" })).toBeNull();
    fireEvent.change(field, { target: { value: "zzz" } });
    fireEvent.click(library().getByRole("button", { name: "Clear search" }));
    expect(field).toHaveValue("");
    expect(entryTitles()).toEqual(["Deep Rock Galactic", "Outer Wilds"]);
  });

  it("shows a chosen entry with its tick and hands it to the root", () => {
    const props = propsWith();
    render(<Dashboard {...props} />);
    fireEvent.click(library().getByText("Outer Wilds"));
    expect(sound.tick).toHaveBeenCalledOnce();
    expect(props.onSelectTrainer).toHaveBeenCalledExactlyOnceWith(otherGame);
    expect(panelTitle()).toBe("Outer Wilds");
    expect(library().getByText("Outer Wilds").closest("button")).toHaveAttribute("aria-current", "true");
  });

  it("deletes an entry without choosing it", () => {
    const props = propsWith();
    render(<Dashboard {...props} />);
    fireEvent.click(library().getByRole("button", { name: "Delete Outer Wilds" }));
    expect(props.onDeleteGame).toHaveBeenCalledExactlyOnceWith("outer_wilds");
    expect(props.onSelectTrainer).not.toHaveBeenCalled();
    expect(toastText()).toBe("Removed Outer Wilds from library");
    expect(screen.getByRole("status")).toHaveAttribute("data-toast", "warn");
  });

  it.each<[string, string, () => unknown[]]>([
    ["Reset Library to Vextor", "onResetAllGames", () => []],
    ["Forge Custom Cheat", "onOpenWizardForGame", () => ["Deep Rock Galactic"]],
  ])("%s calls %s", (label, handler, args) => {
    // The library holds downloads, which the reset would remove.
    vi.spyOn(window, "confirm").mockReturnValue(true);
    const props = propsWith();
    render(<Dashboard {...props} />);
    fireEvent.click(library().getByRole("button", { name: label }));
    expect(props[handler as keyof Props]).toHaveBeenCalledExactlyOnceWith(...args());
  });

  it("restores the whole library with its toast, and forges for a new game without a trainer", () => {
    const props = propsWith({ trainers: [] });
    render(<Dashboard {...props} />);
    fireEvent.click(library().getByRole("button", { name: "Reset Library to Vextor" }));
    expect(toastText()).toBe("Restored all official Vextor trainers (22 cheats for Palworld)!");
    fireEvent.click(library().getByRole("button", { name: "Forge Custom Cheat" }));
    expect(props.onOpenWizardForGame).toHaveBeenCalledExactlyOnceWith("New Game");
  });

  it("draws no button whose optional handler is missing", () => {
    const builtIn = BuiltInCatalogue[0]!;
    render(
      <Dashboard
        {...propsWith({
          trainers: [builtIn],
          onResetGame: undefined,
          onResetAllGames: undefined,
          onDeleteGame: undefined,
        })}
      />,
    );
    for (const name of ["Reset Library to Vextor", "Reset to Vextor", "Delete", `Delete ${builtIn.title}`]) {
      expect(screen.queryByRole("button", { name })).toBeNull();
    }
  });
});

describe("buttons that would remove the player's own work", () => {
  const imported = game([cheat({ id: "ce_1", name: "Gold" })], {
    id: "imported_table",
    title: "Cogwheel Drifters",
    author: "Imported from Cheat Engine",
  });
  const forgedInto = (trainer: TrainerManifest) => ({
    ...trainer,
    cheats: [...trainer.cheats, cheat({ id: "custom_1" }), cheat({ id: "custom_2" })],
  });
  const palworld = forgedInto(BuiltInCatalogue.find((t) => t.id === "palworld")!);
  const panelButton = (name: string) => screen.getByRole("button", { name: new RegExp(`^${name}$`) });

  it.each<[string, TrainerManifest, () => HTMLElement, keyof Props, unknown[], string, string]>([
    [
      "Reset Library to Vextor",
      imported,
      () => library().getByRole("button", { name: "Reset Library to Vextor" }),
      "onResetAllGames",
      [],
      "Reset the library to the built-in trainers? 1 imported trainer will be removed.",
      "Restored all official Vextor trainers (22 cheats for Palworld)!",
    ],
    [
      "the panel's Delete of an imported trainer",
      imported,
      () => panelButton("Delete"),
      "onDeleteGame",
      ["imported_table"],
      "Delete Cogwheel Drifters from the library? 1 imported trainer will be removed.",
      "Deleted Cogwheel Drifters",
    ],
    [
      "the panel's Delete of a trainer with forged cheats",
      forgedInto(game([plain])),
      () => panelButton("Delete"),
      "onDeleteGame",
      ["deep_rock"],
      "Delete Deep Rock Galactic from the library? 2 forged cheats will be removed.",
      "Deleted Deep Rock Galactic",
    ],
    [
      "the library entry's delete of an imported trainer",
      imported,
      () => library().getByRole("button", { name: "Delete Cogwheel Drifters" }),
      "onDeleteGame",
      ["imported_table"],
      "Delete Cogwheel Drifters from the library? 1 imported trainer will be removed.",
      "Removed Cogwheel Drifters from library",
    ],
    [
      "Reset to Vextor of a built-in trainer with forged cheats",
      palworld,
      () => panelButton("Reset to Vextor"),
      "onResetGame",
      ["palworld"],
      "Reset Palworld to its built-in trainer? 2 forged cheats will be removed.",
      "Restored official suite for Palworld!",
    ],
  ])("%s asks first, naming what would go", (_, trainer, button, handler, args, question, toast) => {
    const confirm = vi.spyOn(window, "confirm").mockReturnValue(false);
    const props = propsWith({ trainers: [trainer], selectedTrainer: trainer });
    render(<Dashboard {...props} />);
    fireEvent.click(button());
    expect(confirm).toHaveBeenCalledExactlyOnceWith(question);
    expect(props[handler]).not.toHaveBeenCalled();
    expect(toastText()).toBeNull();

    confirm.mockReturnValue(true);
    fireEvent.click(button());
    expect(props[handler]).toHaveBeenCalledExactlyOnceWith(...args);
    expect(toastText()).toBe(toast);
  });

  it.each<[string, TrainerManifest, () => HTMLElement, keyof Props]>([
    [
      "Reset Library to Vextor over built-in trainers",
      BuiltInCatalogue[0]!,
      () => library().getByRole("button", { name: "Reset Library to Vextor" }),
      "onResetAllGames",
    ],
    ["Delete of a downloaded trainer", game([plain]), () => panelButton("Delete"), "onDeleteGame"],
  ])("%s goes ahead without asking", (_, trainer, button, handler) => {
    const confirm = vi.spyOn(window, "confirm");
    const props = propsWith({ trainers: [trainer], selectedTrainer: trainer });
    render(<Dashboard {...props} />);
    fireEvent.click(button());
    expect(confirm).not.toHaveBeenCalled();
    expect(props[handler]).toHaveBeenCalledOnce();
  });
});

describe("the trainer panel", () => {
  it("shows the trainer's plate and follows the matched process, not the selection", () => {
    const { rerender } = render(<Dashboard {...propsWith({ selectedPid: steam.pid, processes: [steam] })} />);
    expect(panelTitle()).toBe("Deep Rock Galactic");
    expect(screen.getByText("v1.39")).toBeInTheDocument();
    expect(screen.getByText("Miner • 5 Controls")).toBeInTheDocument();
    expect(screen.getByText("○ Waiting for FSD-Win64-Shipping.exe to launch...")).toBeInTheDocument();
    rerender(<Dashboard {...propsWith({ selectedPid: steam.pid, processes: [steam, fsd] })} />);
    expect(screen.getByText(/Attached to FSD-Win64-Shipping\.exe \(PID 4242\)/)).toBeInTheDocument();
    expect(screen.queryByText(/Waiting for/)).toBeNull();
  });

  it.each([
    ["1.39", "v1.39"],
    ["v0.3.x", "v0.3.x"],
    ["V2", "V2"],
  ])("writes the version %j as %j", (version, shown) => {
    const trainer = game([plain], { version });
    render(<Dashboard {...propsWith({ trainers: [trainer], selectedTrainer: trainer })} />);
    expect(screen.getByText(shown)).toBeInTheDocument();
  });

  it("lays the cheats out in category blocks with their icons and counts", () => {
    render(<Dashboard {...propsWith()} />);
    const blocks = screen.getAllByRole("region");
    expect(
      blocks.map((block) => [
        within(block).getByRole("heading").querySelector("svg")?.getAttribute("data-icon"),
        block.getAttribute("aria-label"),
        within(block).getByText(/Controls$/).textContent,
      ]),
    ).toEqual([
      ["shield", "Vigor & Defense", "1 Controls"],
      ["flame", "Arsenal & Supplies", "1 Controls"],
      ["wind", "Locomotion & Physics", "1 Controls"],
      ["coins", "Wealth & Commerce", "1 Controls"],
      ["sparkles", "General Mechanics", "1 Controls"],
    ]);
    expect(within(blocks[3]!).getAllByText("0")).toHaveLength(5);
    expect(within(blocks[4]!).getByText("1.00x")).toBeInTheDocument();
  });

  it.each<[string, string, boolean]>([
    ["a trainer with a built-in record", BuiltInCatalogue[0]!.id, true],
    ["a trainer of the user's own", "game_1735689600000", false],
  ])("offers Reset to Vextor only for %s", (_, id, offered) => {
    const props = propsWith({ trainers: [game([], { id })] });
    render(<Dashboard {...props} />);
    const reset = screen.queryByRole("button", { name: "Reset to Vextor" });
    expect(reset !== null).toBe(offered);
    if (!reset) return;
    fireEvent.click(reset);
    expect(props.onResetGame).toHaveBeenCalledExactlyOnceWith(id);
    expect(toastText()).toBe("Restored official suite for Deep Rock Galactic!");
  });

  it("deletes the trainer and opens the wizard for its game", () => {
    const props = propsWith();
    render(<Dashboard {...props} />);
    fireEvent.click(screen.getByRole("button", { name: "Delete" }));
    expect(props.onDeleteGame).toHaveBeenCalledExactlyOnceWith("deep_rock");
    expect(toastText()).toBe("Deleted Deep Rock Galactic");
    fireEvent.click(screen.getByRole("button", { name: "Custom Forge Wizard" }));
    expect(sound.hiss).toHaveBeenCalledOnce();
    expect(props.onOpenWizardForGame).toHaveBeenCalledExactlyOnceWith("Deep Rock Galactic");
  });

  it("shows no trainer when told to after a failure, until one is chosen", () => {
    const props = propsWith({ selectedTrainer: otherGame, showNoTrainer: true });
    render(<Dashboard {...props} />);
    expect(screen.getByText("No Game Selected")).toBeInTheDocument();
    fireEvent.click(library().getByText("Outer Wilds"));
    expect(panelTitle()).toBe("Outer Wilds");
  });

  it("takes a new selection of the root, and shows the empty state when it is cleared", () => {
    const props = propsWith({ selectedTrainer: otherGame });
    const { rerender } = render(<Dashboard {...props} />);
    expect(panelTitle()).toBe("Outer Wilds");
    rerender(<Dashboard {...props} selectedTrainer={props.trainers[0]!} />);
    expect(panelTitle()).toBe("Deep Rock Galactic");
    rerender(<Dashboard {...props} selectedTrainer={null} />);
    expect(screen.getByRole("heading", { name: "No Game Selected" })).toBeInTheDocument();
  });
});

describe("auto-hook", () => {
  it.each<[string, number | null, ProcessInfo[], number | null]>([
    ["hooks to the trainer's game", null, [steam, fsd], 4242],
    ["replaces a process picked by hand", steam.pid, [steam, fsd], 4242],
    ["leaves an attached game alone", fsd.pid, [steam, fsd], null],
    ["does nothing while the game is not running", null, [steam], null],
  ])("%s", (_, selectedPid, processes, hooked) => {
    const props = propsWith({ selectedPid, processes });
    render(<Dashboard {...props} />);
    if (hooked === null) {
      expect(props.onSelectPid).not.toHaveBeenCalled();
      expect(toastText()).toBeNull();
    } else {
      expect(props.onSelectPid).toHaveBeenCalledExactlyOnceWith(hooked);
      expect(toastText()).toBe(`Auto-hooked to FSD-Win64-Shipping.exe (PID: ${hooked})`);
    }
  });

  it("hooks again when a later process list finds the game", () => {
    const props = propsWith({ processes: [steam] });
    const { rerender } = render(<Dashboard {...props} />);
    rerender(<Dashboard {...props} processes={[steam, fsd]} />);
    expect(props.onSelectPid).toHaveBeenCalledExactlyOnceWith(4242);
  });
});

describe("switching a cheat", () => {
  it("refuses without a running game: clank, warning, the switch stays and nothing is sent", async () => {
    const sent = core().sent;
    render(<Dashboard {...propsWith({ processes: [steam] })} />);
    await press(switchOf("God Mode"));
    expect(sound.clank).toHaveBeenCalledOnce();
    expect(toastText()).toBe(
      'Cannot apply "God Mode" because Deep Rock Galactic is not running! Launch the game and retry.',
    );
    expect(switchOf("God Mode")).toHaveAttribute("aria-checked", "false");
    expect(sent).toEqual([]);
  });

  it("patches first and freezes after the patch's answer", async () => {
    let answerPatch: (value: PatchRecord) => void = () => undefined;
    const api = core({ apply: () => new Promise((resolve) => (answerPatch = resolve)) });
    const both = cheat({ ...godMode, pointer_base: "0x1A2B", value: 250 });
    render(<Dashboard {...propsWith({ trainers: [game([both])], processes: [steam, fsd] })} />);
    await press(switchOf("God Mode"));
    expect(switchOf("God Mode")).toHaveAttribute("aria-checked", "true");
    expect(api.sent).toEqual(["apply"]);
    await act(async () => answerPatch(record));
    await settle();
    expect(api.apply).toHaveBeenCalledExactlyOnceWith(4242, godMode.aob, godMode.patch_enable);
    expect(api.freeze).toHaveBeenCalledExactlyOnceWith("drg_god", 4242, 6699, 250);
    expect(api.sent).toEqual(["apply", "freeze"]);
    expect(toastText()).toBe("Active: God Mode");
  });

  it("selects the game's process when nothing is selected and sends to it", async () => {
    const api = core();
    const props = propsWith({ processes: [fsd] });
    render(<Dashboard {...props} />);
    vi.mocked(props.onSelectPid).mockClear();
    await press(switchOf("Infinite Ammo"));
    expect(props.onSelectPid).toHaveBeenCalledExactlyOnceWith(4242);
    expect(api.freeze).toHaveBeenCalledExactlyOnceWith("drg_ammo", 4242, 6699, 250);
  });

  it.each<[string, string, number | null | undefined, [number, number] | null]>([
    ["a hexadecimal base", "0x1A2B", 250, [6699, 250]],
    ["a decimal base", "1234", 250, [1234, 250]],
    ["no value", "1234", undefined, [1234, 999999]],
    ["a null value", "1234", null, [1234, 999999]],
    ["a value of 0", "1234", 0, [1234, 999999]],
    ["a base of 0 beside a pattern", "0", 250, null],
    ["a base that is no number beside a pattern", "junk", 250, null],
  ])("freezes by %s", async (_, pointer_base, value, frozen) => {
    const api = core();
    // A pattern gives the cheat something to apply whatever its base reads as.
    const held = cheat({
      id: "held",
      name: "Held",
      pointer_base,
      value,
      aob: "F3 0F",
      patch_enable: "90 90",
    });
    render(<Dashboard {...propsWith({ trainers: [game([held])], selectedPid: 9 })} />);
    await press(switchOf("Held"));
    expect(api.apply).toHaveBeenCalledOnce();
    expect(api.freeze.mock.calls).toEqual(frozen ? [["held", 9, ...frozen]] : []);
    expect(switchOf("Held")).toHaveAttribute("aria-checked", "true");
    expect(toastText()).toBe("Active: Held");
  });

  it.each<[string, CheatItem, boolean, string]>([
    [
      "a failed patch with nothing else",
      godMode,
      false,
      'Could not activate "God Mode": Failed to apply AoB patch',
    ],
    [
      "a failed patch whose value still froze",
      cheat({ ...godMode, pointer_base: "0x10" }),
      true,
      "Active: God Mode",
    ],
  ])("reports %s truthfully", async (_, switched, staysOn, text) => {
    core({ apply: async () => Promise.reject(new Error("Failed to apply AoB patch")) });
    render(<Dashboard {...propsWith({ trainers: [game([switched])], selectedPid: 9 })} />);
    await press(switchOf("God Mode"));
    expect(switchOf("God Mode")).toHaveAttribute("aria-checked", String(staysOn));
    expect(toastText()).toBe(text);
    expect(sound.toggle).toHaveBeenCalledWith(true);
  });

  it.each<[string, Partial<CheatItem>]>([
    ["neither pattern nor base", {}],
    ["a base of 0", { pointer_base: "0", value: 250 }],
    ["a base that is no number", { pointer_base: "junk", value: 250 }],
    ["a pattern without patch bytes", { aob: "F3 0F" }],
    ["patch bytes without a pattern", { patch_enable: "90 90" }],
  ])("refuses to switch on a cheat with %s: it stays off, sends nothing and says why", async (_, fields) => {
    const api = core();
    const arrows = cheat({ id: "arrows", name: "Infinite Arrows", ...fields });
    const props = propsWith({ trainers: [game([arrows])], processes: [fsd] });
    render(<Dashboard {...props} />);
    vi.mocked(props.onSelectPid).mockClear();
    await press(switchOf("Infinite Arrows"));
    expect(switchOf("Infinite Arrows")).toHaveAttribute("aria-checked", "false");
    expect(toastText()).toBe(noLocationText("Infinite Arrows"));
    expect(screen.getByRole("status")).toHaveAttribute("data-toast", "info");
    expect(api.sent).toEqual([]);
    expect(props.onSelectPid).not.toHaveBeenCalled();
    // Only the card's own click of the press: no switching sound, no clank.
    expect(sound.toggle.mock.calls).toEqual([[true]]);
    expect(sound.clank).not.toHaveBeenCalled();
  });

  it("still switches off a cheat with nothing to apply that shows on, releasing its id", async () => {
    const api = core();
    const shownOn = cheat({ ...plain, is_enabled: true });
    render(<Dashboard {...propsWith({ trainers: [game([shownOn])], selectedPid: 9 })} />);
    await press(switchOf("Low Gravity"));
    expect(toastText()).toBe("Deactivated: Low Gravity");
    expect(switchOf("Low Gravity")).toHaveAttribute("aria-checked", "false");
    expect(api.sent).toEqual(["unfreeze"]);
    expect(api.unfreeze).toHaveBeenCalledWith("drg_plain");
    await press(switchOf("Low Gravity"));
    expect(toastText()).toBe(noLocationText("Low Gravity"));
    expect(api.sent).toEqual(["unfreeze"]);
  });

  it.each<[string, () => Promise<boolean>, string]>([
    ["undoes the patch it applied", async () => true, "Deactivated: God Mode"],
    ["warns when the patch cannot be undone", async () => false, 'Could not undo the patch of "God Mode".'],
    [
      "warns when the revert fails",
      async () => Promise.reject(new Error("invalid args")),
      'Could not undo the patch of "God Mode".',
    ],
  ])("switching off %s", async (_, revertAnswer, text) => {
    const api = core({ revert: revertAnswer });
    render(<Dashboard {...propsWith({ selectedPid: 9 })} />);
    await press(switchOf("God Mode"));
    await press(switchOf("God Mode"));
    expect(api.sent).toEqual(["apply", "unfreeze", "revert"]);
    expect(api.revert).toHaveBeenCalledExactlyOnceWith(9, record);
    expect(sound.toggle).toHaveBeenLastCalledWith(false);
    expect(switchOf("God Mode")).toHaveAttribute("aria-checked", "false");
    expect(toastText()).toBe(text);
    // The record is forgotten either way: the next switching on patches afresh.
    await press(switchOf("God Mode"));
    expect(api.apply).toHaveBeenCalledTimes(2);
  });

  it("keeps an applied patch when the screen is left, and undoes it in its own process later", async () => {
    const api = core();
    const first = render(<Dashboard {...propsWith({ selectedPid: 9 })} />);
    await press(switchOf("God Mode"));
    first.unmount();
    render(<Dashboard {...propsWith({ selectedPid: 9 })} />);
    expect(switchOf("God Mode")).toHaveAttribute("aria-checked", "false");
    await press(switchOf("God Mode"));
    expect(api.apply).toHaveBeenCalledOnce();
    expect(toastText()).toBe("Active: God Mode");
    await press(switchOf("God Mode"));
    expect(api.revert).toHaveBeenCalledExactlyOnceWith(9, record);
  });

  it("undoes a patch kept for another process before patching the new target", async () => {
    const api = core();
    const first = render(<Dashboard {...propsWith({ selectedPid: 9 })} />);
    await press(switchOf("God Mode"));
    first.unmount();
    render(<Dashboard {...propsWith({ selectedPid: 31 })} />);
    await press(switchOf("God Mode"));
    expect(api.sent).toEqual(["apply", "revert", "apply"]);
    expect(api.revert).toHaveBeenLastCalledWith(9, record);
    expect(api.apply).toHaveBeenLastCalledWith(31, godMode.aob, godMode.patch_enable);
    expect(toastText()).toBe("Active: God Mode");
    await press(switchOf("God Mode"));
    expect(api.revert).toHaveBeenLastCalledWith(31, record);
  });

  it.each<[string, boolean, "apply" | "unfreeze", string]>([
    ["switching on", false, "apply", "Active: God Mode"],
    ["switching off", true, "unfreeze", "Deactivated: God Mode"],
  ])(
    "ignores presses while %s is still being applied, and shows it busy",
    async (_, wasOn, pending, text) => {
      let answer: () => void = () => undefined;
      const api = core({
        [pending]: () =>
          new Promise((resolve) => (answer = () => resolve(pending === "apply" ? record : true))),
      });
      const god = cheat({ ...godMode, is_enabled: wasOn });
      render(<Dashboard {...propsWith({ trainers: [game([god])], selectedPid: 9 })} />);
      await press(switchOf("God Mode"));
      expect(switchOf("God Mode")).toHaveAttribute("aria-busy", "true");
      await press(switchOf("God Mode"));
      await press(switchOf("God Mode"));
      expect(api.sent).toEqual([pending]);
      expect(switchOf("God Mode")).toHaveAttribute("aria-checked", String(!wasOn));
      await act(async () => answer());
      await settle();
      expect(switchOf("God Mode")).toHaveAttribute("aria-busy", "false");
      expect(switchOf("God Mode")).toHaveAttribute("aria-checked", String(!wasOn));
      expect(toastText()).toBe(text);
      // Once the change is in, the switch takes presses again.
      await press(switchOf("God Mode"));
      expect(switchOf("God Mode")).toHaveAttribute("aria-checked", String(wasOn));
    },
  );

  it("keeps patches apart by trainer", async () => {
    const api = core();
    const twin = game([godMode], { id: "twin", title: "Twin" });
    render(<Dashboard {...propsWith({ trainers: [game([godMode]), twin], selectedPid: 9 })} />);
    await press(switchOf("God Mode"));
    fireEvent.click(library().getByText("Twin"));
    await press(switchOf("God Mode"));
    expect(api.apply).toHaveBeenCalledTimes(2);
  });
});

describe("switches of values frozen in the core", () => {
  const lockedGold = cheat({ id: "drg_lock", name: "Locked Gold", pointer_base: "0x1A2B", value: 4242 });

  it("shows a frozen switch on after the screen was left, and one press releases it", async () => {
    const api = core();
    const props = propsWith({ trainers: [game([lockedGold, godMode])], selectedPid: 9 });
    const first = render(<Dashboard {...props} />);
    await press(switchOf("Locked Gold"));
    expect(toastText()).toBe("Active: Locked Gold");
    first.unmount();
    render(<Dashboard {...props} />);
    await settle();
    expect(switchOf("Locked Gold")).toHaveAttribute("aria-checked", "true");
    await press(switchOf("Locked Gold"));
    expect(api.sent).toEqual(["freeze", "unfreeze"]);
    expect(api.unfreeze).toHaveBeenCalledExactlyOnceWith("drg_lock");
    expect(switchOf("Locked Gold")).toHaveAttribute("aria-checked", "false");
    expect(toastText()).toBe("Deactivated: Locked Gold");
  });

  it.each<[string, unknown, boolean[]]>([
    [
      "the listed id on, an unlisted freezing switch off, a patch-only one as recorded",
      [{ id: "drg_lock", pid: 9, address: 6699, bytes: [], value_repr: "4242" }],
      [true, false, true],
    ],
    ["every freezing switch off with an empty list", [], [false, false, true]],
    ["the records' states with an answer that is no list", true, [false, true, true]],
  ])("takes from the freezer's answer %s", async (_, answer, states) => {
    core();
    vi.mocked(CommandApi.listFrozen).mockResolvedValue(answer as FrozenValue[]);
    const staleOn = cheat({ id: "drg_stale", name: "Stale Lock", pointer_base: "0x10", is_enabled: true });
    const patchedOn = cheat({ ...godMode, is_enabled: true });
    render(
      <Dashboard {...propsWith({ trainers: [game([lockedGold, staleOn, patchedOn])], selectedPid: 9 })} />,
    );
    await settle();
    expect(
      ["Locked Gold", "Stale Lock", "God Mode"].map((name) => switchOf(name).getAttribute("aria-checked")),
    ).toEqual(states.map(String));
  });

  it("leaves a switch off and releases its id when the game cannot read its address", async () => {
    const api = core({ read: async () => null });
    render(
      <Dashboard {...propsWith({ trainers: [game([lockedGold])], selectedPid: fsd.pid, processes: [fsd] })} />,
    );
    await press(switchOf("Locked Gold"));
    expect(api.read).toHaveBeenCalledExactlyOnceWith(fsd.pid, 6699, 4);
    expect(api.sent).toEqual(["unfreeze"]);
    expect(api.unfreeze).toHaveBeenCalledExactlyOnceWith("drg_lock");
    expect(switchOf("Locked Gold")).toHaveAttribute("aria-checked", "false");
    expect(toastText()).toBe(
      `Could not activate "Locked Gold": its address 0x1A2B is not in FSD-Win64-Shipping.exe's memory.`,
    );
  });

  it("turns a switch off and releases its value when its game exits", async () => {
    const api = core();
    const props = propsWith({ trainers: [game([lockedGold])], selectedPid: fsd.pid, processes: [fsd, steam] });
    const { rerender } = render(<Dashboard {...props} />);
    await press(switchOf("Locked Gold"));
    expect(switchOf("Locked Gold")).toHaveAttribute("aria-checked", "true");
    rerender(<Dashboard {...props} processes={[steam]} selectedPid={null} />);
    await settle();
    expect(api.sent).toEqual(["freeze", "unfreeze"]);
    expect(api.unfreeze).toHaveBeenCalledExactlyOnceWith("drg_lock");
    expect(switchOf("Locked Gold")).toHaveAttribute("aria-checked", "false");
  });

  it("shows a value held for a game that has exited since as off, and releases it", async () => {
    const api = core();
    const props = propsWith({ trainers: [game([lockedGold])], selectedPid: fsd.pid, processes: [fsd] });
    const first = render(<Dashboard {...props} />);
    await press(switchOf("Locked Gold"));
    first.unmount();
    render(<Dashboard {...props} processes={[steam]} selectedPid={null} />);
    await settle();
    expect(api.unfreeze).toHaveBeenCalledExactlyOnceWith("drg_lock");
    expect(switchOf("Locked Gold")).toHaveAttribute("aria-checked", "false");
  });

  it("asks again for each trainer shown and leaves a switch pressed before the answer alone", async () => {
    const api = core();
    let answerList: (list: FrozenValue[]) => void = () => undefined;
    api.listFrozen.mockImplementation(() => new Promise((resolve) => (answerList = resolve)));
    const twin = game([cheat({ ...lockedGold })], { id: "twin", title: "Twin" });
    render(<Dashboard {...propsWith({ trainers: [game([lockedGold]), twin], selectedPid: 9 })} />);
    expect(api.listFrozen).toHaveBeenCalledOnce();
    await press(switchOf("Locked Gold"));
    await act(async () => answerList([]));
    expect(switchOf("Locked Gold")).toHaveAttribute("aria-checked", "true");
    fireEvent.click(library().getByText("Twin"));
    expect(api.listFrozen).toHaveBeenCalledTimes(2);
    await act(async () =>
      answerList([{ id: "drg_lock", pid: 9, address: 6699, bytes: [], value_repr: "4242" }]),
    );
    expect(panelTitle()).toBe("Twin");
    expect(switchOf("Locked Gold")).toHaveAttribute("aria-checked", "true");
  });
});

describe("gauges and counters", () => {
  it.each<[string, Partial<CheatItem>, string, string | null]>([
    ["an address", { pointer_base: "0x7ff0" }, "1.25x", null],
    ["a pattern", { aob: "F3 0F 59" }, "1.25x", null],
    ["nothing to write to", {}, "1.00x", noLocationText("Run Speed")],
    ["only a base of 0", { pointer_base: "0" }, "1.00x", noLocationText("Run Speed")],
  ])("moves a gauge with %s only, sending nothing either way", async (_, fields, shown, text) => {
    const api = core();
    const dial = cheat({ ...speed, ...fields });
    render(<Dashboard {...propsWith({ trainers: [game([dial])], selectedPid: 9 })} />);
    await press(screen.getByRole("button", { name: "Increase valve pressure" }));
    expect(screen.getByText(shown)).toBeInTheDocument();
    expect(api.sent).toEqual([]);
    expect(toastText()).toBe(text);
  });

  it.each<[string, string | undefined, number | null, [number, number] | null, string, string | null]>([
    ["a hexadecimal base", "0x1A2B", 9, [9, 6699], "010000", "Injected value 10000 into Credits"],
    [
      "a decimal-looking base read as hexadecimal",
      "1234",
      9,
      [9, 4660],
      "010000",
      "Injected value 10000 into Credits",
    ],
    ["a base of 0", "0", 9, [9, 0], "010000", "Injected value 10000 into Credits"],
    ["no target process", "0x1A2B", null, null, "010000", null],
    ["a base that is no number", "junk", 9, null, "000005", noLocationText("Credits")],
    ["no base", undefined, 9, null, "000005", noLocationText("Credits")],
  ])("writes a counter by %s", async (_, pointer_base, selectedPid, written, digits, text) => {
    const api = core();
    const coins = cheat({ ...credits, pointer_base });
    render(<Dashboard {...propsWith({ trainers: [game([coins])], selectedPid })} />);
    await press(screen.getByRole("button", { name: "+10,000" }));
    expect(screen.getByTitle("Click to manually set number").textContent).toBe(digits);
    expect(api.write.mock.calls).toEqual(written ? [[...written, 10000]] : []);
    expect(toastText()).toBe(text);
  });

  it("writes nothing into an address the game cannot read, and says so", async () => {
    const api = core({ read: async () => null });
    render(
      <Dashboard {...propsWith({ trainers: [game([credits])], selectedPid: fsd.pid, processes: [fsd] })} />,
    );
    await press(screen.getByRole("button", { name: "+10,000" }));
    expect(api.read).toHaveBeenCalledExactlyOnceWith(fsd.pid, 6699, 4);
    expect(api.write).not.toHaveBeenCalled();
    expect(toastText()).toBe(
      "Could not write 10000 into Credits: its address 0x1A2B is not in FSD-Win64-Shipping.exe's memory.",
    );
  });

  it.each<[string, () => Promise<boolean>]>([
    ["answers false", async () => false],
    ["fails", async () => Promise.reject(new Error("invalid args"))],
  ])("warns when the counter's write %s", async (_, answer) => {
    core({ write: answer });
    render(<Dashboard {...propsWith({ selectedPid: 9 })} />);
    await press(screen.getByRole("button", { name: "+999,999" }));
    expect(toastText()).toBe("Could not write 999999 into Credits.");
    expect(screen.getByRole("status")).toHaveAttribute("data-toast", "warn");
  });
});

describe("a trainer with thousands of cheats", () => {
  const many = Array.from({ length: 2000 }, (_, i) =>
    cheat({ id: `many_${i}`, name: `Cheat ${i}`, pointer_base: "0x1A2B", value: 7 }),
  );
  const big = game(many);
  const panel = () => screen.getByRole("heading", { level: 1 }).closest<HTMLElement>(".overflow-y-auto")!;
  const drawnNames = () => screen.queryAllByRole("switch").map((card) => card.querySelector(".font-display")?.textContent);

  async function scrollPanelTo(top: number) {
    await act(async () => {
      panel().scrollTop = top;
      fireEvent.scroll(panel());
    });
  }

  it("draws the cards near the visible part of the panel, following its scrolling", async () => {
    const api = core();
    render(<Dashboard {...propsWith({ trainers: [big], selectedPid: 4242 })} />);
    expect(screen.getByText("Miner • 2000 Controls")).toBeInTheDocument();
    expect(screen.getByText("2000 Controls")).toBeInTheDocument();
    const first = drawnNames();
    expect(first[0]).toBe("Cheat 0");
    expect(first.length).toBeGreaterThan(5);
    expect(first.length).toBeLessThan(100);

    // Far down the list: the cards there are drawn, in order, and the first ones no longer.
    await scrollPanelTo(100_000);
    const deep = drawnNames();
    expect(deep).not.toContain("Cheat 0");
    const numbers = deep.map((name) => Number(name?.replace("Cheat ", "")));
    expect(numbers[0]).toBeGreaterThan(500);
    expect(numbers).toEqual(numbers.map((_, i) => numbers[0]! + i));
    expect(screen.queryByText("2000 Controls")).toBeNull();

    // The last card, reached by scrolling, switches like any other.
    await scrollPanelTo(10_000_000);
    expect(drawnNames().at(-1)).toBe("Cheat 1999");
    await press(switchOf("Cheat 1999"));
    expect(api.freeze).toHaveBeenCalledExactlyOnceWith("many_1999", 4242, 6699, 7);
    expect(toastText()).toBe("Active: Cheat 1999");
    expect(switchOf("Cheat 1999")).toHaveAttribute("aria-checked", "true");
  });
});

import { fireEvent, render, screen } from "@testing-library/react";
import { beforeEach, describe, expect, it, vi } from "vitest";
import { CommandApi } from "../../api/commandApi";
import { SoundEngine } from "../../sound/soundEngine";
import type { CheatItem, MemoryMatch, TrainerManifest } from "../../types/records";
import { match, settle, stubScanScreens } from "../scanning/scanScreenTesting";
import { ForgeWizard } from "./ForgeWizard";

const PID = 777;

const FIRST = [match(0x7ff6a1b2c3d0, "Float"), match(0x20), match(0x30, "Int64")];

function fakeFacade() {
  return {
    firstScan: vi.spyOn(CommandApi, "wizardFirstScan").mockResolvedValue(FIRST),
    nextScan: vi.spyOn(CommandApi, "wizardNextScan").mockResolvedValue([FIRST[0] as MemoryMatch]),
    aob: vi.spyOn(CommandApi, "generateAoB").mockResolvedValue("E8 03 00 00 ?? ??"),
    write: vi.spyOn(CommandApi, "writeMemoryInt32").mockResolvedValue(true),
  };
}

let facade: ReturnType<typeof fakeFacade>;
const stubs = stubScanScreens();

beforeEach(() => {
  facade = fakeFacade();
});

function trainer(title: string): TrainerManifest {
  return { id: title, title, executable: "x.exe", version: "1", author: "a", cheats: [] };
}

function renderWizard(
  options: { pid?: number | null; targetGame?: string; trainers?: TrainerManifest[] } = {},
) {
  const onCheatCreated = vi.fn<(cheat: CheatItem, gameTitle: string) => void>();
  const wizard = (pid: number | null) => (
    <ForgeWizard
      processes={[]}
      selectedPid={pid}
      onSelectPid={vi.fn()}
      onCheatCreated={onCheatCreated}
      trainers={options.trainers ?? [trainer("Hollow Knight")]}
      targetGame={options.targetGame}
    />
  );
  const view = render(wizard(options.pid === undefined ? PID : options.pid));
  return { onCheatCreated, setPid: (pid: number | null) => view.rerender(wizard(pid)) };
}

const button = (name: string | RegExp) => screen.getByRole("button", { name });
const currentStep = () => screen.getByRole("listitem", { current: "step" }).textContent;
const bar = () => screen.queryByRole("progressbar");

async function toStep2(number = "1000") {
  fireEvent.change(screen.getByLabelText("Current In-Game Number"), { target: { value: number } });
  fireEvent.click(button("Begin Aether Scan"));
  await settle(600);
}

async function toStep3(word: RegExp | string = /It Decreased!/) {
  await toStep2();
  fireEvent.click(button(word));
  await settle(500);
}

describe("step 1", () => {
  it("scans for the typed number after 600 ms and moves to step 2 with every candidate", async () => {
    renderWizard();
    fireEvent.click(button(/Movement & Speed/));
    expect(SoundEngine.playDialTick).toHaveBeenCalledOnce();
    expect(screen.getByText("Standard speed baseline is usually 1.0 or 100.")).toBeInTheDocument();
    fireEvent.change(screen.getByLabelText("Current In-Game Number"), { target: { value: "1.5" } });
    fireEvent.click(button("Begin Aether Scan"));
    expect(SoundEngine.playSteamHiss).toHaveBeenCalledOnce();
    expect(bar()).toHaveAttribute("aria-valuenow", "15");
    expect(button(/Scanning\.\.\./)).toBeDisabled();
    await settle(599);
    expect(facade.firstScan).not.toHaveBeenCalled();
    await settle(1);
    expect(facade.firstScan).toHaveBeenCalledExactlyOnceWith(PID, 1.5);
    expect(currentStep()).toContain("In-Game Change");
    expect(screen.getByText("3 Candidates Found")).toBeInTheDocument();
    expect(SoundEngine.playDialTick).toHaveBeenCalledTimes(2);
  });

  it.each<[string, number | null, string | null]>([
    ["no process", null, "Please select the target game process first in the top header!"],
    ["an empty number", PID, null],
  ])("with %s does not scan", async (_, pid, alerted) => {
    renderWizard({ pid });
    await toStep2(pid === null ? "1000" : "");
    expect(facade.firstScan).not.toHaveBeenCalled();
    expect(stubs.alert.mock.calls).toEqual(alerted ? [[alerted]] : []);
    expect(currentStep()).toContain("Baseline Scan");
  });

  it.each([
    ["95,399", 95_399],
    ["1,234,567", 1_234_567],
  ])("reads %j with its thousands separators as %d", async (number, value) => {
    renderWizard();
    await toStep2(number);
    expect(facade.firstScan).toHaveBeenCalledExactlyOnceWith(PID, value);
  });

  it.each(["95,39x", "abc"])("scans nothing for %j and says so under the number", async (number) => {
    renderWizard();
    await toStep2(number);
    expect(facade.firstScan).not.toHaveBeenCalled();
    expect(screen.getByRole("alert")).toHaveTextContent(`"${number}" is not a number.`);
    expect(currentStep()).toContain("Baseline Scan");
  });

  it("reports a failed scan and stays on step 1", async () => {
    renderWizard();
    facade.firstScan.mockRejectedValueOnce(new Error("Failed to open process"));
    await toStep2();
    expect(stubs.alert).toHaveBeenCalledExactlyOnceWith("Scan failed: Failed to open process");
    expect(currentStep()).toContain("Baseline Scan");
    expect(button("Begin Aether Scan")).toBeEnabled();
  });
});

describe("step 2", () => {
  it.each<[string, RegExp | string, string, string, number | null]>([
    ["It Decreased!", /It Decreased!/, "decreased", "", null],
    ["It Increased!", /It Increased!/, "increased", "55", null],
    ["Filter Exact", "Filter Exact", "exact", "1180", 1180],
    ["Filter Exact", "Filter Exact", "exact", "1,180", 1180],
    ["It Increased!", /It Increased!/, "increased", "95,39x", null],
  ])(
    "%s narrows every candidate as %s with the exact text %j sending %j",
    async (_, name, word, exact, value) => {
      renderWizard();
      await toStep2();
      fireEvent.change(screen.getByLabelText("Or Enter Exact New Value (If Known)"), {
        target: { value: exact },
      });
      fireEvent.click(button(name));
      expect(bar()).toHaveAttribute("aria-valuenow", "30");
      await settle(499);
      expect(facade.nextScan).not.toHaveBeenCalled();
      await settle(1);
      expect(facade.nextScan).toHaveBeenCalledExactlyOnceWith(PID, FIRST, word, value);
      expect(facade.aob).toHaveBeenCalledExactlyOnceWith(PID, 0x7ff6a1b2c3d0);
      expect(SoundEngine.playAetherChime).toHaveBeenCalledOnce();
      expect(currentStep()).toContain("Test & Forge");
    },
  );

  it("Filter Exact narrows nothing for an exact value that is no number, and says so", async () => {
    renderWizard();
    await toStep2();
    fireEvent.change(screen.getByLabelText("Or Enter Exact New Value (If Known)"), {
      target: { value: "95,39x" },
    });
    fireEvent.click(button("Filter Exact"));
    await settle(1000);
    expect(facade.nextScan).not.toHaveBeenCalled();
    expect(screen.getByRole("alert")).toHaveTextContent('"95,39x" is not a number.');
    expect(currentStep()).toContain("In-Game Change");
  });

  it("keeps Filter Exact disabled while the exact value is empty", async () => {
    renderWizard();
    await toStep2();
    expect(button("Filter Exact")).toBeDisabled();
  });

  it("stops silently without a process", async () => {
    const { setPid } = renderWizard();
    await toStep2();
    setPid(null);
    expect(currentStep()).toContain("In-Game Change");
    fireEvent.click(button(/It Decreased!/));
    await settle(1000);
    expect(facade.nextScan).not.toHaveBeenCalled();
    expect(stubs.alert).not.toHaveBeenCalled();
  });

  it("reports a failed next scan and stays on step 2", async () => {
    renderWizard();
    facade.nextScan.mockRejectedValueOnce(new Error("invalid args"));
    await toStep3();
    expect(stubs.alert).toHaveBeenCalledExactlyOnceWith("Scan failed: invalid args");
    expect(currentStep()).toContain("In-Game Change");
    expect(button(/It Decreased!/)).toBeEnabled();
  });
});

describe("step 3", () => {
  it.each([
    ["money", /Money & Currency/, "Infinite Gold / Currency", "nixiecounter"],
    ["health", /Health & God Mode/, "Invincible Vigor (God Mode)", "toggle"],
    ["ammo", /Ammo & Consumables/, "Unlimited Munitions", "toggle"],
    ["speed", /Movement & Speed/, "Chrono-Speed Multiplier", "gauge"],
  ])("for %s fills in the default name and control", async (_, card, name, control) => {
    renderWizard();
    fireEvent.click(button(card));
    await toStep3();
    expect(screen.getByLabelText("Cheat Control Name")).toHaveValue(name);
    expect(screen.getByLabelText("Control Interface Type")).toHaveValue(control);
  });

  it("shows the address in upper case and the signature", async () => {
    renderWizard();
    await toStep3();
    expect(screen.getByTestId("target-address").textContent).toBe("0x7FF6A1B2C3D0");
    expect(screen.getByTestId("signature").textContent).toBe("E8 03 00 00 ?? ??");
  });

  it.each<[string, () => void]>([
    ["null", () => facade.aob.mockResolvedValueOnce(null)],
    ["a failure", () => facade.aob.mockRejectedValueOnce(new Error("read failed"))],
  ])("holds no signature when generating answers %s, without an alert", async (_, answer) => {
    renderWizard();
    answer();
    await toStep3();
    expect(screen.queryByText("Auto-AoB Signature:")).toBeNull();
    expect(stubs.alert).not.toHaveBeenCalled();
    expect(currentStep()).toContain("Test & Forge");
  });

  it.each<[string, number, RegExp]>([
    ["money", 999999, /Money & Currency/],
    ["health", 9999, /Health & God Mode/],
  ])(
    "the test for %s writes %d into the first candidate, a Float, as a 4-byte integer",
    async (_, value, card) => {
      renderWizard();
      fireEvent.click(button(card));
      await toStep3();
      fireEvent.click(button("⚡ Test In-Game Value"));
      await settle();
      expect(SoundEngine.playSwitch).toHaveBeenCalledExactlyOnceWith(true);
      expect(facade.write).toHaveBeenCalledExactlyOnceWith(PID, 0x7ff6a1b2c3d0, value);
    },
  );

  it.each<[string, () => void, string, boolean]>([
    ["true", () => facade.write.mockResolvedValueOnce(true), "✓ Value Injected & Verified!", true],
    ["false", () => facade.write.mockResolvedValueOnce(false), "✗ Write refused by the game process", false],
    [
      "a failure",
      () => facade.write.mockRejectedValueOnce(new Error("x")),
      "✗ Write refused by the game process",
      false,
    ],
  ])("the test button tells the truth when the write answers %s", async (_, answer, text, updated) => {
    renderWizard();
    await toStep3();
    answer();
    fireEvent.click(button("⚡ Test In-Game Value"));
    await settle();
    expect(button(text)).toBeEnabled();
    expect(screen.queryByText(/Value updated in game process!/) !== null).toBe(updated);
  });

  it("forges the cheat for the target game, off and without a patch", async () => {
    const { onCheatCreated } = renderWizard({ targetGame: "Hollow Knight" });
    fireEvent.click(button(/Movement & Speed/));
    await toStep3();
    fireEvent.change(screen.getByLabelText("Cheat Control Name"), { target: { value: "" } });
    vi.setSystemTime(1735689600000);
    fireEvent.click(button(/Forge & Add to Dashboard/));
    expect(onCheatCreated).toHaveBeenCalledExactlyOnceWith(
      {
        id: "custom_1735689600000",
        name: "Custom Cheat",
        description: "Forged via Alchemist Wizard for Hollow Knight",
        category: "Locomotion & Physics",
        cheat_type: "gauge",
        hotkey: "F5",
        is_enabled: false,
        aob: "E8 03 00 00 ?? ??",
        pointer_base: "0x7ff6a1b2c3d0",
        value: 2,
      },
      "Hollow Knight",
    );
    expect(SoundEngine.playAetherChime).toHaveBeenCalledTimes(2);
    expect(screen.getByText("Cheat successfully added to your active dashboard!")).toBeInTheDocument();
  });

  it("with no candidate left says so, tests nothing, forges nothing and starts over on request", async () => {
    const { onCheatCreated } = renderWizard();
    facade.nextScan.mockResolvedValueOnce([]);
    await toStep3();
    expect(facade.aob).not.toHaveBeenCalled();
    expect(screen.getByRole("heading", { name: "No Address Left" })).toBeInTheDocument();
    expect(screen.queryByText("Aether Core Isolated!")).toBeNull();
    expect(screen.queryByTestId("target-address")).toBeNull();
    fireEvent.click(button("⚡ Test In-Game Value"));
    await settle();
    expect(facade.write).not.toHaveBeenCalled();
    const forge = button(/Forge & Add to Dashboard/);
    expect(forge).toBeDisabled();
    fireEvent.click(forge);
    expect(onCheatCreated).not.toHaveBeenCalled();
    expect(screen.queryByText("Cheat successfully added to your active dashboard!")).toBeNull();
    fireEvent.click(button("Start Over"));
    expect(currentStep()).toContain("Baseline Scan");
  });

  it("drops the signature of an earlier pass when a later one leaves no candidate", async () => {
    renderWizard();
    await toStep3();
    expect(screen.getByTestId("signature")).toBeInTheDocument();
    fireEvent.click(button("Forge Another"));
    facade.nextScan.mockResolvedValueOnce([]);
    await toStep3();
    expect(facade.aob).toHaveBeenCalledOnce();
    expect(screen.queryByText("Auto-AoB Signature:")).toBeNull();
  });

  it.each<[string, TrainerManifest[], string, string]>([
    [
      "the library trainer of that title, in its own case",
      [trainer("Hollow Knight")],
      "hollow KNIGHT",
      "Hollow Knight",
    ],
    ["a new trainer when none has that title", [trainer("Starfield")], "Hollow Knight", "Hollow Knight"],
  ])("names %s as the trainer it adds to", async (_, trainers, targetGame, title) => {
    renderWizard({ trainers, targetGame });
    await toStep3();
    expect(screen.getByText(/^Adds to:/).textContent).toBe(`Adds to: ${title}`);
  });

  it("Forge Another returns to step 1 with the test undone", async () => {
    renderWizard();
    await toStep3();
    fireEvent.click(button("⚡ Test In-Game Value"));
    await settle();
    fireEvent.click(button("Forge Another"));
    expect(currentStep()).toContain("Baseline Scan");
    expect(screen.getByLabelText("Current In-Game Number")).toHaveValue("1000");
    await toStep3();
    expect(button("⚡ Test In-Game Value")).toBeInTheDocument();
  });
});

describe("the target game", () => {
  it.each<[string, { targetGame?: string; trainers?: TrainerManifest[] }, string]>([
    ["given by the dashboard", { targetGame: "New Game" }, "New Game"],
    ["the first trainer's title", { trainers: [trainer("Starfield"), trainer("GTA")] }, "Starfield"],
    ["Elden Ring with an empty library", { trainers: [] }, "Elden Ring"],
  ])("is %s", async (_, options, title) => {
    const { onCheatCreated } = renderWizard(options);
    await toStep3();
    fireEvent.click(button(/Forge & Add to Dashboard/));
    expect(onCheatCreated.mock.calls[0]?.[1]).toBe(title);
    expect(onCheatCreated.mock.calls[0]?.[0].description).toBe(`Forged via Alchemist Wizard for ${title}`);
  });
});

import { act, fireEvent, render, screen, within } from "@testing-library/react";
import { beforeEach, describe, expect, it, vi } from "vitest";
import { CommandApi } from "../../api/commandApi";
import { SoundEngine } from "../../sound/soundEngine";
import type { DataType, MemoryMatch, ScanResult, TrainerManifest } from "../../types/records";
import { match, settle, stubScanScreens } from "../scanning/scanScreenTesting";
import { Workshop } from "./Workshop";

const PID = 4242;

function result(matches: MemoryMatch[], match_count = matches.length): ScanResult {
  return { matches, total_scanned_bytes: 0, match_count };
}

function fakeFacade() {
  return {
    firstScan: vi.spyOn(CommandApi, "advancedFirstScan").mockResolvedValue(result([])),
    nextScan: vi.spyOn(CommandApi, "advancedNextScan").mockResolvedValue(result([])),
    freezeInt32: vi.spyOn(CommandApi, "freezeValueInt32").mockResolvedValue(true),
    freezeFloat: vi.spyOn(CommandApi, "freezeValueFloat").mockResolvedValue(true),
    unfreeze: vi.spyOn(CommandApi, "unfreezeValue").mockResolvedValue(true),
    parse: vi.spyOn(CommandApi, "parseCheatEngineXml"),
  };
}

let facade: ReturnType<typeof fakeFacade>;
const stubs = stubScanScreens();

beforeEach(() => {
  facade = fakeFacade();
});

function renderWorkshop(selectedPid: number | null = PID) {
  const onImportTrainer = vi.fn<(trainer: TrainerManifest) => void>();
  const view = render(
    <Workshop processes={[]} selectedPid={selectedPid} onImportTrainer={onImportTrainer} />,
  );
  return { ...view, onImportTrainer };
}

const button = (name: string) => screen.getByRole("button", { name });
const typeTarget = (text: string) =>
  fireEvent.change(screen.getByLabelText("Target Value"), { target: { value: text } });
const choose = (label: string, value: string) =>
  fireEvent.change(screen.getByLabelText(label), { target: { value } });
const bar = () => screen.queryByRole("progressbar");
const badge = () => screen.getByTestId("match-count").textContent;
const rowAddresses = () =>
  screen
    .getAllByRole("row")
    .slice(1)
    .map((row) => within(row).getAllByRole("cell")[0]?.textContent);

async function firstScan(matches: MemoryMatch[], match_count = matches.length) {
  facade.firstScan.mockResolvedValueOnce(result(matches, match_count));
  fireEvent.click(button("First Scan"));
  await settle(500);
}

describe("First Scan", () => {
  it.each([
    ["12abc", 12],
    ["1e5", 100000],
    ["  -7.5", -7.5],
    ["95,399", 95_399],
    ["1,234,567", 1_234_567],
  ])("reads %j leniently and scans for %d", async (text, number) => {
    renderWorkshop();
    typeTarget(text);
    choose("Data Type", "Float");
    await firstScan([]);
    expect(facade.firstScan).toHaveBeenCalledExactlyOnceWith(PID, number, "Float");
  });

  it.each([
    ["", null],
    ["   ", null],
    ["95,39x", '"95,39x" is not a number.'],
    ["12,5", '"12,5" is not a number.'],
    ["abc", '"abc" is not a number.'],
  ])("scans nothing for the text %j and says %j under the field", async (text, message) => {
    renderWorkshop();
    typeTarget(text);
    fireEvent.click(button("First Scan"));
    await settle(1000);
    expect(facade.firstScan).not.toHaveBeenCalled();
    expect(SoundEngine.playSteamHiss).not.toHaveBeenCalled();
    expect(stubs.alert).not.toHaveBeenCalled();
    expect(screen.queryByRole("alert")?.textContent ?? null).toBe(message);
  });

  it("takes the message away as the text is changed", async () => {
    renderWorkshop();
    typeTarget("95,39x");
    fireEvent.click(button("First Scan"));
    expect(screen.getByRole("alert")).toHaveTextContent('"95,39x" is not a number.');
    typeTarget("95,399");
    expect(screen.queryByRole("alert")).toBeNull();
    await firstScan([]);
    expect(facade.firstScan).toHaveBeenCalledExactlyOnceWith(PID, 95_399, "Int32");
  });

  it("asks for a process first and sends nothing without one", async () => {
    renderWorkshop(null);
    fireEvent.click(button("First Scan"));
    await settle(1000);
    expect(stubs.alert).toHaveBeenCalledExactlyOnceWith(
      "Please select a target game process in the top bar first.",
    );
    expect(facade.firstScan).not.toHaveBeenCalled();
  });

  it("hisses, raises the bar after 500 ms, then ticks and hides it with the answer", async () => {
    renderWorkshop();
    let answer: (value: ScanResult) => void = () => undefined;
    facade.firstScan.mockReturnValueOnce(new Promise((resolve) => (answer = resolve)));
    fireEvent.click(button("First Scan"));
    expect(SoundEngine.playSteamHiss).toHaveBeenCalledOnce();
    expect(bar()).toHaveAttribute("aria-valuenow", "20");
    expect(button("First Scan")).toBeDisabled();
    await settle(499);
    expect(facade.firstScan).not.toHaveBeenCalled();
    await settle(1);
    expect(bar()).toHaveAttribute("aria-valuenow", "70");
    expect(facade.firstScan).toHaveBeenCalledOnce();
    // The tick is heard with the answer drawn: the bar gone and the rows shown.
    const drawnAtTick: unknown[] = [];
    vi.mocked(SoundEngine.playDialTick).mockImplementation(() => {
      drawnAtTick.push([bar(), rowAddresses()]);
    });
    await act(async () => answer(result([match(0x10)])));
    await settle();
    expect(drawnAtTick).toEqual([[null, ["0x10"]]]);
    expect(button("First Scan")).toBeEnabled();
    expect(rowAddresses()).toEqual(["0x10"]);
  });

  it("draws the answer, the count and the bar's end before the page runs another task", async () => {
    renderWorkshop();
    await firstScan([match(0x10), match(0x20)]);
    let answer: (value: ScanResult) => void = () => undefined;
    facade.nextScan.mockReturnValueOnce(new Promise((resolve) => (answer = resolve)));
    fireEvent.click(button("Next Scan"));
    await settle(400);
    expect(facade.nextScan).toHaveBeenCalledOnce();
    // Outside act, React would leave the drawing to a task of its own scheduler; only the
    // answer's promise reactions run here.
    const reactGlobals = globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean };
    reactGlobals.IS_REACT_ACT_ENVIRONMENT = false;
    try {
      answer(result([match(0x20)], 1));
      for (let reaction = 0; reaction < 20; reaction++) await Promise.resolve();
      expect(bar()).toBeNull();
      expect(badge()).toBe("1 Match");
      expect(rowAddresses()).toEqual(["0x20"]);
    } finally {
      reactGlobals.IS_REACT_ACT_ENVIRONMENT = true;
    }
  });

  it("reports a failed scan and keeps the result held", async () => {
    renderWorkshop();
    await firstScan([match(0xabc)]);
    facade.firstScan.mockRejectedValueOnce(new Error("Failed to open process"));
    fireEvent.click(button("First Scan"));
    await settle(500);
    expect(stubs.alert).toHaveBeenCalledExactlyOnceWith("Scan failed: Failed to open process");
    expect(bar()).toBeNull();
    expect(button("First Scan")).toBeEnabled();
    expect(rowAddresses()).toEqual(["0xABC"]);
  });

  it("drops the answer of a scan whose screen was left, though the command still goes", async () => {
    const { unmount } = renderWorkshop();
    fireEvent.click(button("First Scan"));
    unmount();
    await settle(500);
    expect(facade.firstScan).toHaveBeenCalledOnce();
    expect(SoundEngine.playDialTick).not.toHaveBeenCalled();
  });
});

describe("the badge and the candidate table", () => {
  it("counts every match with grouping while drawing at most 50 rows in order", async () => {
    renderWorkshop();
    const many = Array.from({ length: 10_000 }, (_, i) => match(0x1000 + i * 4));
    await firstScan(many, 12_345);
    expect(badge()).toBe("12,345 Matches");
    expect(screen.getByText("Showing top 50 results")).toBeInTheDocument();
    const addresses = rowAddresses();
    expect(addresses).toHaveLength(50);
    expect(addresses.slice(0, 2)).toEqual(["0x1000", "0x1004"]);
    expect(addresses.at(-1)).toBe("0x10C4");
  });

  it("says when only the first of the matches found are held and followed", async () => {
    renderWorkshop();
    const capped = () => screen.queryByTestId("capped-matches")?.textContent ?? null;
    const held = Array.from({ length: 10_000 }, (_, i) => match(0x1000 + i * 4));
    await firstScan(held, 151_798_175);
    expect(badge()).toBe("151,798,175 Matches");
    expect(capped()).toBe(
      "Showing the first 10,000 of 151,798,175 matches: narrow the value type or the value to follow the rest.",
    );
    facade.nextScan.mockResolvedValueOnce(result([match(0x1000)], 1));
    fireEvent.click(button("Next Scan"));
    await settle(400);
    expect(badge()).toBe("1 Match");
    expect(capped()).toBeNull();
  });

  it("shows each row's type and values in shortest form", async () => {
    renderWorkshop();
    await firstScan([
      { address: 0x7ff6a1b2c3d0, prev_value: 3141.5927, current_value: 0.1, data_type: "Float" },
    ]);
    const cells = within(screen.getAllByRole("row")[1] as HTMLElement).getAllByRole("cell");
    expect(cells.slice(0, 4).map((cell) => cell.textContent)).toEqual([
      "0x7FF6A1B2C3D0",
      "Float",
      "3141.5927",
      "0.1",
    ]);
  });

  it("with no matches shows 0, the empty row and a disabled Next Scan", async () => {
    renderWorkshop();
    expect(badge()).toBe("0 Matches");
    await firstScan([]);
    expect(badge()).toBe("0 Matches");
    expect(button("Next Scan")).toBeDisabled();
    expect(screen.getByText("Showing top 0 results")).toBeInTheDocument();
    expect(
      screen.getByText('No active scan results. Enter a number above and click "First Scan".'),
    ).toHaveAttribute("colspan", "5");
  });

  it("offers the five data types and five conditions by their wire words", () => {
    renderWorkshop();
    const values = (label: string) =>
      within(screen.getByLabelText(label))
        .getAllByRole("option")
        .map((option) => [(option as HTMLOptionElement).value, option.textContent]);
    expect(values("Data Type")).toEqual([
      ["Int32", "4 Bytes (Int32)"],
      ["Int64", "8 Bytes (Int64)"],
      ["Float", "Float (Single)"],
      ["Double", "Double"],
      ["Byte", "Byte (1 Byte)"],
    ]);
    expect(values("Scan Condition").map(([value]) => value)).toEqual([
      "exact",
      "increased",
      "decreased",
      "changed",
      "unchanged",
    ]);
  });
});

describe("Next Scan", () => {
  it.each([
    ["increased", "not a number", null],
    ["increased", "95,39x", null],
    ["exact", "95.5kg", 95.5],
    ["exact", "95,399", 95_399],
    ["decreased", "", null],
  ])("with %s and the text %j sends every held match and %j", async (condition, text, value) => {
    renderWorkshop();
    const held = [match(0x10), match(0x20, "Int32", 7)];
    await firstScan(held, 2);
    choose("Scan Condition", condition);
    choose("Data Type", "Double");
    typeTarget(text);
    facade.nextScan.mockResolvedValueOnce(result([match(0x20, "Int32", 6)]));
    fireEvent.click(button("Next Scan"));
    expect(bar()).toHaveAttribute("aria-valuenow", "30");
    await settle(399);
    expect(facade.nextScan).not.toHaveBeenCalled();
    await settle(1);
    expect(facade.nextScan).toHaveBeenCalledExactlyOnceWith(PID, held, condition, value);
    // The very list the answer brought goes back, not a copy.
    expect(facade.nextScan.mock.calls[0]?.[1]).toBe(held);
    expect(badge()).toBe("1 Match");
    expect(rowAddresses()).toEqual(["0x20"]);
  });

  it("with the exact condition scans nothing for a text that is no number, and says so", async () => {
    renderWorkshop();
    await firstScan([match(0x10)]);
    typeTarget("95,39x");
    fireEvent.click(button("Next Scan"));
    await settle(1000);
    expect(facade.nextScan).not.toHaveBeenCalled();
    expect(screen.getByRole("alert")).toHaveTextContent('"95,39x" is not a number.');
    expect(rowAddresses()).toEqual(["0x10"]);
  });

  it("stops silently without a process", async () => {
    const { rerender, onImportTrainer } = renderWorkshop();
    await firstScan([match(0x10)]);
    rerender(<Workshop processes={[]} selectedPid={null} onImportTrainer={onImportTrainer} />);
    fireEvent.click(button("Next Scan"));
    await settle(1000);
    expect(facade.nextScan).not.toHaveBeenCalled();
    expect(stubs.alert).not.toHaveBeenCalled();
  });
});

describe("the lock buttons", () => {
  const lockOf = (address: string) => {
    const row = screen.getAllByRole("row").find((r) => r.textContent?.startsWith(address));
    return within(row as HTMLElement).getByRole("button");
  };

  it.each([
    ["Int32", 0x1a2b, 250, "freezeInt32"],
    ["Float", 0x7ff0, 3.5, "freezeFloat"],
  ] as const)(
    "locking a %s candidate freezes its current value, unlocking releases it",
    async (type, address, value, freeze) => {
      renderWorkshop();
      await firstScan([match(address, type, value)]);
      const lock = lockOf(`0x${address.toString(16).toUpperCase()}`);
      expect(lock).toHaveAttribute("title", "Freeze value in memory");
      fireEvent.click(lock);
      const id = `workshop_${address.toString(16).toUpperCase()}`;
      expect(facade[freeze]).toHaveBeenCalledExactlyOnceWith(id, PID, address, value);
      expect(lock).toHaveAttribute("title", "Unfreeze value");
      expect(lock.querySelector('[data-icon="lock"]')).not.toBeNull();
      expect(SoundEngine.playSwitch).toHaveBeenLastCalledWith(true);
      fireEvent.click(lock);
      expect(facade.unfreeze).toHaveBeenCalledExactlyOnceWith(id);
      expect(lock).toHaveAttribute("title", "Freeze value in memory");
      expect(SoundEngine.playSwitch).toHaveBeenLastCalledWith(false);
    },
  );

  it.each<DataType>(["Int64", "Double", "Byte", "Int16"])(
    "shows the lock of a %s candidate disabled",
    async (type) => {
      renderWorkshop();
      await firstScan([match(0x40, type)]);
      const lock = lockOf("0x40");
      expect(lock).toBeDisabled();
      expect(lock).toHaveAttribute("title", "Freezing supports 4-byte integers and floats");
    },
  );

  it("without a process alerts and changes nothing", async () => {
    const { rerender, onImportTrainer } = renderWorkshop();
    await firstScan([match(0x40)]);
    rerender(<Workshop processes={[]} selectedPid={null} onImportTrainer={onImportTrainer} />);
    fireEvent.click(lockOf("0x40"));
    expect(stubs.alert).toHaveBeenCalledExactlyOnceWith(
      "Please select a target game process in the top bar first.",
    );
    expect(facade.freezeInt32).not.toHaveBeenCalled();
    expect(lockOf("0x40")).toHaveAttribute("aria-pressed", "false");
  });

  it("keeps a mark on its address across scans, releasable whatever type it returns as", async () => {
    renderWorkshop();
    await firstScan([match(0x40), match(0x80)]);
    fireEvent.click(lockOf("0x40"));
    await firstScan([match(0x80)]);
    expect(lockOf("0x80")).toHaveAttribute("aria-pressed", "false");
    await firstScan([match(0x80), match(0x40, "Byte")]);
    expect(lockOf("0x40")).toHaveAttribute("aria-pressed", "true");
    expect(lockOf("0x40")).toBeEnabled();
    fireEvent.click(lockOf("0x40"));
    expect(facade.unfreeze).toHaveBeenCalledExactlyOnceWith("workshop_40");
  });

  it("takes the mark off again when the core refuses the freeze", async () => {
    renderWorkshop();
    await firstScan([match(0x40)]);
    facade.freezeInt32.mockRejectedValueOnce(new Error("invalid args"));
    fireEvent.click(lockOf("0x40"));
    await settle();
    expect(lockOf("0x40")).toHaveAttribute("aria-pressed", "false");
  });

  it("releases every value still locked when the workshop is left", async () => {
    const { unmount } = renderWorkshop();
    await firstScan([match(0x40), match(0x80, "Float"), match(0xc0)]);
    fireEvent.click(lockOf("0x40"));
    fireEvent.click(lockOf("0x80"));
    fireEvent.click(lockOf("0xC0"));
    fireEvent.click(lockOf("0xC0"));
    facade.unfreeze.mockClear();
    unmount();
    expect(facade.unfreeze.mock.calls.map(([id]) => id).sort()).toEqual(["workshop_40", "workshop_80"]);
  });
});

describe("the importer", () => {
  const trainer: TrainerManifest = {
    id: "ds3",
    title: "Dark Souls III",
    executable: "DarkSoulsIII.exe",
    version: "1",
    author: "someone",
    cheats: [
      { id: "a", name: "A", category: "General Mechanics", cheat_type: "toggle", is_enabled: false },
      { id: "b", name: "B", category: "General Mechanics", cheat_type: "toggle", is_enabled: false },
    ],
  };
  const chooser = () => screen.getByLabelText("Cheat Engine table file") as HTMLInputElement;
  const pick = (file: File) => fireEvent.change(chooser(), { target: { files: [file] } });
  const drop = (...files: File[]) =>
    fireEvent.drop(screen.getByTestId("table-drop-zone"), { dataTransfer: { files } });

  it("offers exactly the table endings in the chooser", () => {
    renderWorkshop();
    expect(chooser()).toHaveAttribute("accept", ".ct,.CT,.xml");
  });

  it("opens the chooser when the zone is clicked", () => {
    renderWorkshop();
    const click = vi.spyOn(chooser(), "click");
    fireEvent.click(screen.getByText("Upload .CT Table File"));
    expect(click).toHaveBeenCalledOnce();
  });

  it.each([
    ["picking", "DS3.CT", pick],
    ["dropping", "tables.xml", (file: File) => drop(file)],
    ["dropping", "ds3.ct", (file: File) => drop(new File(["x"], "notes.txt"), file)],
    ["dropping", "DS3.Ct", (file: File) => drop(file)],
    ["dropping", "Tables.XML", (file: File) => drop(file)],
  ])("%s %s imports it, hands the trainer over and chimes", async (_, name, give) => {
    const { onImportTrainer } = renderWorkshop(null);
    facade.parse.mockResolvedValueOnce(trainer);
    give(new File(["<CheatTable/>"], name));
    await settle();
    expect(facade.parse).toHaveBeenCalledExactlyOnceWith("<CheatTable/>", name);
    expect(onImportTrainer).toHaveBeenCalledExactlyOnceWith(trainer);
    expect(screen.getByText('Successfully imported "Dark Souls III" with 2 cheats!')).toBeInTheDocument();
    expect(SoundEngine.playAetherChime).toHaveBeenCalledOnce();
  });

  it.each([
    ["a dropped file of another ending", () => drop(new File(["<CheatTable/>"], "table.txt"))],
    ["an empty file", () => pick(new File([""], "empty.CT"))],
  ])("ignores %s", async (_, give) => {
    renderWorkshop();
    give();
    await settle();
    expect(facade.parse).not.toHaveBeenCalled();
    expect(stubs.alert).not.toHaveBeenCalled();
  });

  it.each<[string, unknown]>([
    ["an empty list", []],
    ["no list", undefined],
  ])("alerts and adds nothing when the import answers %s of cheats", async (_, cheats) => {
    const { onImportTrainer } = renderWorkshop();
    facade.parse.mockResolvedValueOnce({ ...trainer, title: "bad", cheats } as TrainerManifest);
    pick(new File(["<notes/>"], "bad.xml"));
    await settle();
    expect(stubs.alert).toHaveBeenCalledExactlyOnceWith("No cheats found in bad.xml.");
    expect(onImportTrainer).not.toHaveBeenCalled();
    expect(screen.queryByText(/Successfully imported/)).toBeNull();
    expect(SoundEngine.playAetherChime).not.toHaveBeenCalled();
  });

  it("installs an import that ends after the workshop was left", async () => {
    const { onImportTrainer, unmount } = renderWorkshop();
    let answer: (imported: TrainerManifest) => void = () => undefined;
    facade.parse.mockImplementationOnce(() => new Promise((resolve) => (answer = resolve)));
    pick(new File(["<CheatTable/>"], "ds3.CT"));
    await settle();
    expect(facade.parse).toHaveBeenCalledOnce();
    unmount();
    await act(async () => answer(trainer));
    expect(onImportTrainer).toHaveBeenCalledExactlyOnceWith(trainer);
  });

  it("alerts with the import's error text when the table cannot be read", async () => {
    const { onImportTrainer } = renderWorkshop();
    facade.parse.mockRejectedValueOnce(new Error("XML parse error at line 3"));
    pick(new File(["<CheatTable"], "broken.CT"));
    await settle();
    expect(stubs.alert).toHaveBeenCalledExactlyOnceWith(
      "Failed to parse Cheat Engine file: XML parse error at line 3",
    );
    expect(onImportTrainer).not.toHaveBeenCalled();
  });
});

import { fireEvent, render, screen } from "@testing-library/react";
import { beforeEach, describe, expect, it, vi } from "vitest";
import { CommandApi } from "../api/commandApi";
import { match, settle, stubScanScreens } from "../screens/scanning/scanScreenTesting";
import type { ProcessInfo } from "../types/records";
import { AppRoot } from "./AppRoot";

// The real screens against a stubbed facade: the selected game leaves the process list.
const GAME: ProcessInfo = {
  pid: 14028,
  name: "Palworld-Win64-Shipping.exe",
  title: "Palworld",
  memory_mb: 4210,
};
const STEAM: ProcessInfo = { pid: 4120, name: "steam.exe", title: "Steam", memory_mb: 180 };
const CANDIDATES = [match(0x1000), match(0x2000)];

let processes: ProcessInfo[];
const stubs = stubScanScreens();

beforeEach(() => {
  processes = [GAME, STEAM];
  vi.spyOn(CommandApi, "listProcesses").mockImplementation(async () => processes);
  vi.spyOn(CommandApi, "advancedFirstScan").mockResolvedValue({
    matches: CANDIDATES,
    total_scanned_bytes: 0,
    match_count: CANDIDATES.length,
  });
  vi.spyOn(CommandApi, "wizardFirstScan").mockResolvedValue(CANDIDATES);
});

const button = (name: string | RegExp) => screen.getByRole("button", { name });
const picker = () => screen.getByRole("combobox", { name: "Target process" }) as HTMLSelectElement;

const screens = [
  {
    tab: "⚙️ Workshop",
    nextScan: () => vi.spyOn(CommandApi, "advancedNextScan"),
    firstScan: async () => {
      fireEvent.click(button("First Scan"));
      await settle(500);
    },
    candidatesShown: () => screen.getAllByRole("row").length - 1,
    pressNext: () => fireEvent.click(button("Next Scan")),
  },
  {
    tab: "🔮 Alchemist Wizard",
    nextScan: () => vi.spyOn(CommandApi, "wizardNextScan"),
    firstScan: async () => {
      fireEvent.change(screen.getByLabelText("Current In-Game Number"), { target: { value: "1000" } });
      fireEvent.click(button("Begin Aether Scan"));
      await settle(600);
    },
    candidatesShown: () => (screen.queryByText("2 Candidates Found") ? 2 : 0),
    pressNext: () => fireEvent.click(button(/It Decreased!/)),
  },
];

describe("when the selected game exits", () => {
  it.each(screens)(
    "the $tab keeps its candidates and sends no next scan",
    async (shown) => {
      render(<AppRoot />);
      await settle();
      expect(picker().value).toBe(String(GAME.pid));
      expect(picker().parentElement?.querySelector("svg")).toHaveClass("animate-pulse");
      fireEvent.click(button(shown.tab));
      await shown.firstScan();
      expect(shown.candidatesShown()).toBe(2);

      processes = [STEAM];
      await settle(5000);
      expect(screen.getByRole("alert")).toHaveTextContent("Palworld-Win64-Shipping.exe has exited.");
      expect(picker().value).toBe("");
      // The attached icon stops glowing along with the picker.
      expect(picker().parentElement?.querySelector("svg")).not.toHaveClass("animate-pulse");

      const nextScan = shown.nextScan();
      shown.pressNext();
      await settle(1000);
      expect(nextScan).not.toHaveBeenCalled();
      expect(shown.candidatesShown()).toBe(2);
      expect(stubs.alert).not.toHaveBeenCalled();
      // The whole application mounts here; a busy machine needs more than the default allowance.
    },
    30_000,
  );
});

import { fireEvent, render, screen, within } from "@testing-library/react";
import type { ComponentProps } from "react";
import { describe, expect, it, vi } from "vitest";
import { SoundEngine } from "../sound/soundEngine";
import type { ProcessInfo } from "../types/records";
import { HeaderBar } from "./HeaderBar";

const processes: ProcessInfo[] = [
  { pid: 6540, name: "bg3.exe", title: "Baldur's Gate 3", memory_mb: 6100 },
  { pid: 4120, name: "steam.exe", title: "Steam", memory_mb: 180 },
];

function renderBar(overrides: Partial<ComponentProps<typeof HeaderBar>> = {}) {
  const props: ComponentProps<typeof HeaderBar> = {
    activeTab: "dashboard",
    setActiveTab: vi.fn(),
    processes,
    selectedPid: null,
    onSelectPid: vi.fn(),
    isMuted: false,
    onToggleMute: vi.fn(),
    onRefreshProcesses: vi.fn(),
    onResetAllGames: vi.fn(),
    ...overrides,
  };
  render(<HeaderBar {...props} />);
  return props;
}

function soundSpies() {
  return {
    toggle: vi.spyOn(SoundEngine, "playSwitch").mockImplementation(() => undefined),
    tick: vi.spyOn(SoundEngine, "playDialTick").mockImplementation(() => undefined),
  };
}

describe("HeaderBar", () => {
  it.each([
    ["🕹️ Dashboard", "Player Cheats", "dashboard"],
    ["🔮 Alchemist Wizard", "3-Step AI Cheat Creator", "wizard"],
    ["⚙️ Workshop", "Memory Scanner & CE Importer", "workshop"],
    ["☁️ Aether Cloud", "Community Hub", "cloud"],
  ])("the tab %s (%s) switches to %s with the switch sound", (label, tooltip, id) => {
    const sounds = soundSpies();
    const props = renderBar({ activeTab: "cloud" });
    const tab = screen.getByRole("button", { name: label });
    expect(tab).toHaveAttribute("title", tooltip);
    expect(tab).toHaveAttribute("aria-pressed", String(id === "cloud"));
    fireEvent.click(tab);
    expect(props.setActiveTab).toHaveBeenCalledExactlyOnceWith(id);
    expect(sounds.toggle).toHaveBeenCalledExactlyOnceWith(true);
  });

  it("lists the processes after the empty entry and shows the selected one", () => {
    renderBar({ selectedPid: 4120 });
    const picker = screen.getByRole("combobox", { name: "Target process" });
    expect(
      within(picker)
        .getAllByRole("option")
        .map((option) => option.textContent),
    ).toEqual(["-- Select Target Game --", "bg3.exe (6100 MB)", "steam.exe (180 MB)"]);
    expect(picker).toHaveDisplayValue("steam.exe (180 MB)");
  });

  it.each([
    ["a process", "6540", 6540],
    ["the empty entry", "", null],
  ])("choosing %s selects it and ticks", (_, value, pid) => {
    const sounds = soundSpies();
    const props = renderBar({ selectedPid: 4120 });
    fireEvent.change(screen.getByRole("combobox"), { target: { value } });
    expect(props.onSelectPid).toHaveBeenCalledExactlyOnceWith(pid);
    expect(sounds.tick).toHaveBeenCalledOnce();
  });

  it("refreshes the process list with a tick", () => {
    const sounds = soundSpies();
    const props = renderBar();
    fireEvent.click(screen.getByTitle("Refresh process list"));
    expect(props.onRefreshProcesses).toHaveBeenCalledOnce();
    expect(sounds.tick).toHaveBeenCalledOnce();
  });

  it.each([
    ["given", vi.fn(), 1],
    ["left out", undefined, 0],
  ])("draws the reset button only when its handler is %s", (_, onResetAllGames, count) => {
    renderBar({ onResetAllGames });
    const buttons = screen.queryAllByTitle("Reset all games to official Vextor dataset");
    expect(buttons).toHaveLength(count);
    buttons.forEach((button) => fireEvent.click(button));
    if (onResetAllGames) expect(onResetAllGames).toHaveBeenCalledOnce();
  });

  it.each([
    [false, "Mute Sound FX", "volume-2"],
    [true, "Unmute Mechanical Sound FX", "volume-x"],
  ])("the mute button with muted=%s reads %s", (isMuted, title, icon) => {
    const props = renderBar({ isMuted });
    const button = screen.getByTitle(title);
    expect(button.querySelector(`[data-icon="${icon}"]`)).not.toBeNull();
    fireEvent.click(button);
    expect(props.onToggleMute).toHaveBeenCalledOnce();
  });

  it("gives the copper gear its own gradient beside the brass one", () => {
    renderBar();
    const gears = [...document.querySelectorAll("svg[data-gear-color]")];
    const colours = gears.map((gear) => {
      const fill = gear.querySelector("circle[r='38']")?.getAttribute("fill") ?? "";
      const gradient = document.getElementById(fill.slice(5, -1));
      return [
        gear.getAttribute("data-gear-color"),
        gradient?.querySelector("stop")?.getAttribute("stop-color"),
      ];
    });
    expect(colours).toEqual([
      ["brass", "#d4a343"],
      ["copper", "#c86b2a"],
    ]);
  });
});

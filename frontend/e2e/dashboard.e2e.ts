// The dashboard in Debian's chromium outside the shell: the simulator's processes stand in for games.
import type { Page } from "playwright-core";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { openBuiltPage, resultsDir, type BuiltPage } from "./builtPage";
import { steamToolsTrainer } from "./trainers";

// Two trainers of the user's own whose executables are in the simulator's process list.
const library = [
  steamToolsTrainer([
    { id: "st_1", name: "Offline Mode", category: "", cheat_type: "toggle", is_enabled: false },
  ]),
  {
    id: "desk_tweaks",
    title: "Desk Tweaks",
    executable: "explorer.exe",
    version: "1.0.0",
    author: "You (Pistonveil Alchemist)",
    cover_url: "",
    cheats: [
      {
        id: "dt_god",
        name: "God Mode",
        description: "No damage from any source.",
        category: "Vigor & Defense",
        cheat_type: "toggle",
        hotkey: "Num 1",
        is_enabled: false,
        pointer_base: "0x1A2C",
        value: 1,
      },
      {
        id: "dt_gold",
        name: "Gold Reserve",
        description: "Coins in the purse.",
        category: "Wealth & Commerce",
        cheat_type: "nixiecounter",
        hotkey: "Num 2",
        is_enabled: false,
        pointer_base: "0x1A2B",
        value: 1234,
      },
      {
        id: "dt_speed",
        name: "Run Speed",
        category: "Locomotion & Physics",
        cheat_type: "gauge",
        hotkey: "Num 3",
        is_enabled: false,
        value: 1.5,
        min_value: 0.5,
        max_value: 5,
        step: 0.25,
      },
      { id: "dt_fly", name: "Fly", category: "", cheat_type: "toggle", hotkey: "F5", is_enabled: false },
      // One the wizard forged: deleting the trainer would lose it.
      {
        id: "custom_1735689600000",
        name: "Forged Luck",
        category: "",
        cheat_type: "toggle",
        is_enabled: false,
      },
    ],
  },
];

let opened: BuiltPage | undefined;
let page: Page;

const toast = () => page.getByRole("status");

beforeAll(async () => {
  opened = await openBuiltPage({ library });
  page = opened.page;
});

afterAll(async () => {
  await opened?.close();
});

describe("the dashboard outside the shell", () => {
  it("lists the library with the running games", async () => {
    await page.getByText("2 Installed").waitFor();
    await page.getByText("● Running").nth(1).waitFor();
    // The root attaches to the first trainer's game and shows that trainer.
    await page.getByRole("heading", { level: 1, name: "Steam Tools" }).waitFor();
    expect(await page.getByText(/Attached to steam\.exe \(PID 4120\)/).isVisible()).toBe(true);
  });

  it("hooks to the game of the trainer chosen from the library", async () => {
    await page.getByRole("complementary").getByText("Desk Tweaks", { exact: true }).click();
    await toast().getByText("Auto-hooked to explorer.exe (PID: 1044)").waitFor();
    expect(await page.getByRole("combobox", { name: "Target process" }).inputValue()).toBe("1044");
  });

  it("switches a cheat on and sets a counter", async () => {
    const god = page.getByRole("switch", { name: /God Mode/ });
    await god.click();
    await toast().getByText("Active: God Mode").waitFor();
    expect(await god.getAttribute("aria-checked")).toBe("true");
    await page.getByRole("button", { name: "+100,000" }).click();
    await toast().getByText("Injected value 100000 into Gold Reserve").waitFor();
    await page.screenshot({ path: `${resultsDir}/dashboard.png` });
  });

  it("leaves a cheat without a memory location off and says so", async () => {
    const fly = page.getByRole("switch", { name: /Fly/ });
    await fly.click();
    await toast()
      .getByText('"Fly" has no memory location yet, so nothing was changed in the game.', { exact: false })
      .waitFor();
    expect(await fly.getAttribute("aria-checked")).toBe("false");
  });

  it("narrows the library by the search text", async () => {
    await page.getByPlaceholder("Search installed games...").fill("nothing like it");
    await page.getByText('No game matches "nothing like it"').waitFor();
    await page.screenshot({ path: `${resultsDir}/dashboard-search.png` });
    await page.getByRole("button", { name: "Clear search" }).click();
    expect(await page.getByRole("listitem").count()).toBe(2);
  });

  it("asks before a delete would take a forged cheat, and keeps the trainer when declined", async () => {
    const asked: string[] = [];
    page.once("dialog", (dialog) => {
      asked.push(dialog.message());
      void dialog.dismiss();
    });
    await page.getByRole("button", { name: "Delete", exact: true }).click();
    await page.getByRole("heading", { level: 1, name: "Desk Tweaks" }).waitFor();
    expect(asked).toEqual(["Delete Desk Tweaks from the library? 1 forged cheat will be removed."]);
    expect(await page.getByRole("listitem").count()).toBe(2);
  });
});

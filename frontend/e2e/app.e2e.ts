// The built page in Debian's chromium, outside the shell, so the simulator answers every command.
import { mkdirSync } from "node:fs";
import { fileURLToPath } from "node:url";
import { chromium, type Browser, type Page } from "playwright-core";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { patient } from "./builtPage";
import { serveDirectory, type RunningServer } from "./staticServer";

const distDir = fileURLToPath(new URL("../dist", import.meta.url));
const resultsDir = fileURLToPath(new URL("../test-results", import.meta.url));
const LIBRARY_KEY = "pistonveil_trainers_v4_vextor";

let server: RunningServer;
let browser: Browser;
let page: Page;

const picker = () => page.getByRole("combobox", { name: "Target process" });

beforeAll(async () => {
  server = await serveDirectory(distDir);
  browser = await chromium.launch({ executablePath: "/usr/bin/chromium", args: ["--no-sandbox"] });
  page = await browser.newPage({ viewport: { width: 1180, height: 780 } });
  patient(page);
  await page.goto(server.url);
});

afterAll(async () => {
  await browser?.close();
  await server?.close();
});

describe("the page outside the shell", () => {
  it("draws the header with its banner, tabs and picker", async () => {
    expect(await page.title()).toBe("brassy-whelk");
    await expect(page.getByText("PISTONVEIL", { exact: true }).isVisible()).resolves.toBe(true);
    const tabs = await page.locator("header nav button").allTextContents();
    expect(tabs).toEqual(["🕹️ Dashboard", "🔮 Alchemist Wizard", "⚙️ Workshop", "☁️ Aether Cloud"]);
    // The families come with the page: each loads from its own shipped file.
    const fonts = await page.evaluate(() =>
      Promise.all(
        ["Inter", "JetBrains Mono", "Rajdhani"].map(async (family) => {
          const faces = await document.fonts.load(`800 16px "${family}"`);
          return faces.map((face) => `${face.family} ${face.weight} ${face.status}`);
        }),
      ),
    );
    expect(fonts).toEqual([["Inter 800 loaded"], ["JetBrains Mono 800 loaded"], ["Rajdhani 700 800 loaded"]]);
  });

  it("attaches to bg3.exe from the simulator's process list on the first refresh", async () => {
    await page.waitForFunction(() => document.querySelectorAll("select option").length === 9);
    expect(await picker().inputValue()).toBe("6540");
    expect(await picker().locator("option:checked").textContent()).toBe("bg3.exe (6100 MB)");
    mkdirSync(resultsDir, { recursive: true });
    await page.screenshot({ path: `${resultsDir}/app.png` });
  });

  it("shows the reset button from 1280 px on", async () => {
    const reset = page.getByTitle("Reset all games to official Vextor dataset");
    expect(await reset.isVisible()).toBe(false);
    await page.setViewportSize({ width: 1280, height: 780 });
    expect(await reset.isVisible()).toBe(true);
    await page.screenshot({ path: `${resultsDir}/app-1280.png` });
    await page.setViewportSize({ width: 1180, height: 780 });
  });

  // From the window's minimum width up, every control of the bar stays inside the window and the
  // picker keeps room for a process name; where one line cannot hold them, the controls wrap.
  it.each([960, 1180, 1280, 1440])("keeps the bar's controls usable at %i px", async (width) => {
    await page.setViewportSize({ width, height: 780 });
    await page.evaluate(() => document.fonts.ready);
    const box = async (locator: ReturnType<Page["locator"]>) =>
      (await locator.boundingBox()) ?? { x: 0, width: 0 };
    const mute = await box(page.locator("header button[aria-label$='Sound FX']"));
    const select = await box(picker());
    expect(mute.x + mute.width).toBeLessThanOrEqual(width);
    expect(select.width).toBeGreaterThanOrEqual(90);
    await page.screenshot({
      path: `${resultsDir}/app-header-${width}.png`,
      clip: { x: 0, y: 0, width, height: 140 },
    });
    await page.setViewportSize({ width: 1180, height: 780 });
  });

  it("keeps the stored library across a reload", async () => {
    const ownLibrary = [
      {
        id: "steam_tools",
        title: "Steam Tools",
        executable: "steam.exe",
        version: "1",
        author: "me",
        cheats: [],
      },
    ];
    await page.evaluate(([key, text]) => localStorage.setItem(key, text), [
      LIBRARY_KEY,
      JSON.stringify(ownLibrary),
    ] as const);
    await page.reload();
    await page.waitForFunction(() => document.querySelectorAll("select option").length === 9);
    // The reloaded root attaches by the stored library, whose only trainer finds steam.exe.
    expect(await picker().inputValue()).toBe("4120");
    const stored = await page.evaluate((key) => localStorage.getItem(key), LIBRARY_KEY);
    expect(JSON.parse(stored ?? "null")).toEqual(ownLibrary);
  });
});

// The workshop and the forge wizard in the built page, outside the shell: the simulator answers.
import type { Page } from "playwright-core";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { openBuiltPage, resultsDir, type BuiltPage } from "./builtPage";

let opened: BuiltPage | undefined;
let page: Page;

beforeAll(async () => {
  opened = await openBuiltPage();
  page = opened.page;
  page.on("dialog", (dialog) => void dialog.dismiss());
  // The simulator's list arrives and the root attaches to bg3.exe.
  await page.waitForFunction(() => document.querySelectorAll("header select option").length === 9);
  await page.waitForFunction(() => document.querySelector<HTMLSelectElement>("header select")?.value !== "");
});

afterAll(async () => {
  await opened?.close();
});

const tab = (label: string) => page.locator("header nav button", { hasText: label });
const rows = () => page.locator("tbody tr");

describe("the workshop", () => {
  it("first-scans, narrows, locks and shows its table", async () => {
    await tab("Workshop").click();
    await page.getByRole("button", { name: "First Scan" }).click();
    // The bar shows for half a second, which a loaded machine can let pass between two looks:
    // the answer's table is the state to wait for.
    await rows().nth(49).waitFor();
    await page.getByRole("progressbar").waitFor({ state: "detached" });
    const count = Number((await page.getByTestId("match-count").textContent())?.replace(/\D/g, ""));
    expect(count).toBeGreaterThanOrEqual(120);
    expect(await rows().count()).toBe(50);
    await rows().first().getByRole("button").click();
    expect(await rows().first().getByRole("button").getAttribute("title")).toBe("Unfreeze value");
    await page.screenshot({ path: `${resultsDir}/workshop.png`, fullPage: true });
    await page.getByLabel("Scan Condition").selectOption("decreased");
    await page.getByRole("button", { name: "Next Scan" }).click();
    await page.getByText("3 Matches", { exact: true }).waitFor();
    expect(await rows().count()).toBe(3);
  });

  it("imports a table dropped on the zone and opens it on the dashboard", async () => {
    await page.getByTestId("table-drop-zone").evaluate((zone) => {
      const transfer = new DataTransfer();
      transfer.items.add(new File(["<CheatTable/>"], "mine.CT"));
      zone.dispatchEvent(new DragEvent("drop", { dataTransfer: transfer, bubbles: true, cancelable: true }));
    });
    // Outside the shell the simulator answers an import with a built-in trainer, which opens.
    await page.locator('header nav button[aria-pressed="true"]', { hasText: "Dashboard" }).waitFor();
  });

  it("keeps the page when a file is dropped beside the zone", async () => {
    const prevented = await page.evaluate(() => {
      const drop = new DragEvent("drop", { bubbles: true, cancelable: true });
      document.body.dispatchEvent(drop);
      return drop.defaultPrevented;
    });
    expect(prevented).toBe(true);
  });
});

describe("the forge wizard", () => {
  it("runs its three steps and forges a cheat into the library", async () => {
    await tab("Alchemist Wizard").click();
    await page.getByRole("button", { name: /Money & Currency/ }).click();
    await page.screenshot({ path: `${resultsDir}/wizard-step1.png`, fullPage: true });
    await page.getByRole("button", { name: "Begin Aether Scan" }).click();
    await page.getByText(/\d+ Candidates Found/).waitFor();
    await page.screenshot({ path: `${resultsDir}/wizard-step2.png`, fullPage: true });
    await page.getByRole("button", { name: /It Decreased!/ }).click();
    await page.getByText("Aether Core Isolated!").waitFor();
    await page.getByRole("button", { name: "⚡ Test In-Game Value" }).click();
    await page.getByText("✓ Value Injected & Verified!").waitFor();
    await page.waitForTimeout(300);
    await page.screenshot({ path: `${resultsDir}/wizard-step3.png`, fullPage: true });
    expect(await page.getByTestId("signature").textContent()).toBe(
      "48 89 5C 24 08 57 48 83 EC ?? 48 8B 05 ?? ?? ?? ??",
    );
    await page.getByRole("button", { name: /Forge & Add to Dashboard/ }).click();
    expect(await tab("Dashboard").getAttribute("aria-pressed")).toBe("true");
    const library = await page.evaluate(() => localStorage.getItem("pistonveil_trainers_v4_vextor"));
    const forged = (JSON.parse(library ?? "[]") as { cheats: { name: string; is_enabled: boolean }[] }[])
      .flatMap((trainer) => trainer.cheats)
      .filter((cheat) => cheat.name === "Infinite Gold / Currency");
    expect(forged).toEqual([expect.objectContaining({ is_enabled: false, cheat_type: "nixiecounter" })]);
  });
});

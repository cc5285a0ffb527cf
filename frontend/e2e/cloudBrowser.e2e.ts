// The catalogue browser of the built page in Debian's chromium, outside the shell and with the
// catalogue service out of reach, so it lists and installs the built-in trainers.
import type { Page } from "playwright-core";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { BuiltInCatalogue } from "../src/data/builtInCatalogue";
import { openBuiltPage, resultsDir, type BuiltPage } from "./builtPage";

let opened: BuiltPage | undefined;
let page: Page;

beforeAll(async () => {
  // A library without the first built-in record, so that one shows "Get Trainer".
  opened = await openBuiltPage({
    library: [{ id: "mine", title: "Mine", executable: "mine.exe", version: "1", author: "", cheats: [] }],
  });
  page = opened.page;
});

afterAll(async () => {
  await opened?.close();
});

describe("the catalogue browser without a catalogue service", () => {
  it("lists the built-in trainers", async () => {
    await page.getByRole("button", { name: "☁️ Aether Cloud" }).click();
    const status = page.locator("[data-part='status']");
    await status.filter({ hasText: `Showing ${BuiltInCatalogue.length} matching games` }).waitFor();
    const titles = await page
      .getByRole("article")
      .evaluateAll((cards) => cards.map((card) => card.getAttribute("aria-label")));
    expect(titles).toEqual(BuiltInCatalogue.map((trainer) => trainer.title));
    // The request's own failure text is chromium's; the line around it is the browser's.
    expect(await page.getByRole("note").textContent()).toMatch(
      /^Catalogue unreachable: .+\. Showing the built-in trainers\.$/,
    );
    expect(
      await page
        .getByRole("textbox", { name: "Search trainers" })
        .evaluate((e) => e === document.activeElement),
    ).toBe(true);
    await page.screenshot({ path: `${resultsDir}/cloud-browser.png` });
  });

  it("installs a built-in trainer and shows it on the dashboard", async () => {
    const first = BuiltInCatalogue[0];
    if (!first) throw new Error("the built-in catalogue is empty");
    await page
      .getByRole("article", { name: first.title })
      .getByRole("button", { name: "Get Trainer" })
      .click();
    await page.locator("header nav button[aria-pressed='true']").filter({ hasText: "Dashboard" }).waitFor();
    const library = await page.evaluate(() => localStorage.getItem("pistonveil_trainers_v4_vextor"));
    expect((JSON.parse(library ?? "[]") as { id: string }[]).map((t) => t.id)).toEqual([first.id, "mine"]);
    // Back on the browser, the library marks the entry installed.
    await page.getByRole("button", { name: "☁️ Aether Cloud" }).click();
    await page
      .getByRole("article", { name: first.title })
      .getByRole("button", { name: "Installed" })
      .waitFor();
    await page.screenshot({ path: `${resultsDir}/cloud-browser-installed.png` });
  });
});

// A trainer of thousands of cheats in Debian's chromium: scrolled to its end, switched, left and shown again.
import type { Page } from "playwright-core";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { openBuiltPage, resultsDir, type BuiltPage } from "./builtPage";
import { steamToolsTrainer } from "./trainers";

const COUNT = 2000;
/** The last switch: every fifth cheat from the fourth on is a gauge, from the fifth on a counter. */
const LAST_SWITCH = `Cheat ${COUNT - 3}`;
const categories = ["Vigor & Defense", "Wealth & Commerce", ""];
const library = [
  steamToolsTrainer(
    Array.from({ length: COUNT }, (_, i) => ({
      id: `big_${i}`,
      name: `Cheat ${i}`,
      description: `Cheat number ${i} of a long imported table.`,
      category: categories[Math.floor((i * categories.length) / COUNT)],
      cheat_type: i % 5 === 3 ? "gauge" : i % 5 === 4 ? "nixiecounter" : "toggle",
      hotkey: `F${(i % 12) + 1}`,
      is_enabled: false,
      pointer_base: "0x1A2C",
      value: 1,
    })),
  ),
  {
    id: "desk_tweaks",
    title: "Desk Tweaks",
    executable: "notepad.exe",
    version: "1.0.0",
    author: "me",
    cover_url: "",
    cheats: [{ id: "dt_fly", name: "Fly", category: "", cheat_type: "toggle", is_enabled: false }],
  },
];

let opened: BuiltPage | undefined;
let page: Page;

const panel = () =>
  page.locator("main h1").locator("xpath=ancestor::div[contains(@class, 'overflow-y-auto')]");
const switchOf = (name: string) => page.getByRole("switch", { name: new RegExp(`^${name}(?!\\d)`) });
const drawnCards = () => page.locator("main .brass-plate.rounded-lg").count();

/** Whether `name`'s card is drawn and lies inside the panel's visible part. */
async function inSight(name: string): Promise<boolean> {
  const label = page.getByText(name, { exact: true });
  if ((await label.count()) === 0) return false;
  const [card, view] = await Promise.all([label.boundingBox(), panel().boundingBox()]);
  return card !== null && view !== null && card.y >= view.y && card.y + card.height <= view.y + view.height;
}

beforeAll(async () => {
  opened = await openBuiltPage({ library });
  page = opened.page;
  await page.getByRole("heading", { level: 1, name: "Steam Tools" }).waitFor();
});

afterAll(async () => {
  await opened?.close();
});

describe("a trainer of thousands of cheats", () => {
  it("shows its first cards and only the ones near sight", async () => {
    await switchOf("Cheat 0").waitFor();
    expect(await page.getByText(`me • ${COUNT} Controls`).isVisible()).toBe(true);
    expect(await inSight("Cheat 0")).toBe(true);
    expect(await drawnCards()).toBeLessThan(60);
  });

  it("scrolls with the wheel to its last card, which switches like any other", async () => {
    const box = (await panel().boundingBox())!;
    await page.mouse.move(box.x + box.width / 2, box.y + box.height / 2);
    // Each turn of the wheel draws what it brings into sight; the list's end is reached in turns.
    while (!(await inSight(`Cheat ${COUNT - 1}`))) await page.mouse.wheel(0, 20_000);
    expect(await switchOf("Cheat 0").count()).toBe(0);
    expect(await drawnCards()).toBeLessThan(60);
    await switchOf(LAST_SWITCH).click();
    await page.getByRole("status").getByText(`Active: ${LAST_SWITCH}`).waitFor();
    expect(await switchOf(LAST_SWITCH).getAttribute("aria-checked")).toBe("true");
    await page.screenshot({ path: `${resultsDir}/large-trainer-end.png` });
  });

  it("scrolls back to its first card, the cards between drawn as they pass", async () => {
    await page.mouse.wheel(0, -400);
    await page.getByText(`Cheat ${COUNT - 12}`, { exact: true }).waitFor();
    while (!(await inSight("Cheat 0"))) await page.mouse.wheel(0, -20_000);
    expect(await drawnCards()).toBeLessThan(60);
  });

  it("switches to another trainer and back, drawing again only what is near sight", async () => {
    await page.getByRole("complementary").getByText("Desk Tweaks", { exact: true }).click();
    await page.getByRole("heading", { level: 1, name: "Desk Tweaks" }).waitFor();
    await switchOf("Fly").waitFor();
    await page.getByRole("complementary").getByText("Steam Tools", { exact: true }).click();
    await page.getByRole("heading", { level: 1, name: "Steam Tools" }).waitFor();
    await switchOf("Cheat 0").waitFor();
    expect(await inSight("Cheat 0")).toBe(true);
    expect(await drawnCards()).toBeLessThan(60);
  });
});

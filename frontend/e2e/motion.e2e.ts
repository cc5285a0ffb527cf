// The page's endless animations in Debian's chromium: what they animate, and when they stand still.
import type { Page } from "playwright-core";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { openBuiltPage, resultsDir, type BuiltPage } from "./builtPage";
import { steamToolsTrainer } from "./trainers";

// A running game's trainer with a switched-on toggle and a counter: gears, nixie glows and pulses.
const library = [
  steamToolsTrainer([
    { id: "st_1", name: "Offline Mode", category: "", cheat_type: "toggle", is_enabled: true },
    { id: "st_2", name: "Coins", category: "", cheat_type: "nixiecounter", value: 1234, is_enabled: false },
  ]),
];

interface Shown {
  name: string;
  playState: string;
  pseudo: string | null;
  properties: string[];
  filter: string;
}

let opened: BuiltPage | undefined;
let page: Page;

beforeAll(async () => {
  opened = await openBuiltPage({ library });
  page = opened.page;
  await page.locator("[data-part='running-dot']").waitFor();
  await page.locator("[data-part='tube']").first().scrollIntoViewIfNeeded();
  await page.screenshot({ path: `${resultsDir}/motion-dashboard.png` });
});

afterAll(async () => {
  await opened?.close();
});

/** Every CSS animation of the page (not the passing transitions): its name, state, pseudo-element, animated properties and the filter of its element. */
function animations(): Promise<Shown[]> {
  return page.evaluate(() =>
    document
      .getAnimations()
      .filter((animation) => animation instanceof CSSAnimation)
      .map((animation) => {
        const effect = animation.effect as KeyframeEffect;
        const keys = new Set(effect.getKeyframes().flatMap((frame) => Object.keys(frame)));
        for (const key of ["offset", "computedOffset", "easing", "composite"]) keys.delete(key);
        return {
          name: (animation as CSSAnimation).animationName,
          playState: animation.playState,
          pseudo: effect.pseudoElement,
          properties: [...keys].sort(),
          filter: getComputedStyle(effect.target!, effect.pseudoElement).filter,
        };
      }),
  );
}

/** The pieces that keep their animations on their area's tick: gears, switches, tubes, covers' dots. */
const TICKING = "svg[data-gear-color], [role='switch'], [data-part='tube'], [data-part='running-dot']";

/**
 * Waits until the running endless animations of the pieces of the header and the library take
 * their steps in one and the same frame, and the panel's (in `data-step-slot` 1) half a step from
 * theirs.
 */
async function waitForTicks(on: Page): Promise<void> {
  await on.waitForFunction((ticking) => {
    const step = 250;
    const ticks = { left: new Set<number>(), panel: new Set<number>() };
    for (const animation of document.getAnimations()) {
      if (!(animation instanceof CSSAnimation) || animation.playState !== "running") continue;
      if (animation.startTime === null) continue;
      const effect = animation.effect as KeyframeEffect;
      if (!effect.target!.closest(ticking)) continue;
      // Its steps fall where the page's clock minus its start and delay is a multiple of a step.
      const at = Number(animation.startTime) + Number(effect.getTiming().delay);
      const tick = Math.round(((at % step) + step) % step) % step;
      ticks[effect.target!.closest("[data-step-slot='1']") ? "panel" : "left"].add(tick);
    }
    const [left] = [...ticks.left];
    const [panel] = [...ticks.panel];
    return ticks.left.size === 1 && ticks.panel.size === 1 && (left! - panel! + step) % step === step / 2;
  }, TICKING);
}

async function setHidden(hidden: boolean): Promise<void> {
  await page.evaluate((value) => {
    Object.defineProperty(document, "hidden", { configurable: true, get: () => value });
    document.dispatchEvent(new Event("visibilitychange"));
  }, hidden);
}

describe("the page's animations", () => {
  it("move only opacity and transform, on elements without a filter", async () => {
    const shown = await animations();
    const names = new Set(shown.map((animation) => animation.name));
    for (const name of [
      "gearSpinSlow",
      "gearSpinSlowReverse",
      "nixieFlicker",
      "nixieGlow",
      "nixieGlowHot",
      "pulseSampled",
    ]) {
      expect(names).toContain(name);
    }
    expect(
      shown.filter((animation) => animation.name.startsWith("nixieGlow")).map((a) => a.pseudo),
    ).toContain("::before");
    for (const animation of shown) {
      expect(["opacity", "transform"]).toEqual(expect.arrayContaining(animation.properties));
      expect(animation.filter).toBe("none");
    }
  });

  it("pieces near each other step in the same frames, the panel's half a step from the others", async () => {
    await waitForTicks(page);
  });

  it("a lamp lit later steps on the panel's tick too", async () => {
    // Lit again half a second later: its animations start anew, off the others' ticks at first.
    await page.evaluate(async () => {
      const filament = document.querySelector("[data-part='filament'].animate-nixie")!;
      filament.classList.remove("animate-nixie");
      await new Promise((done) => setTimeout(done, 510));
      filament.classList.add("animate-nixie");
    });
    await waitForTicks(page);
  });

  it("all stand still while the page is hidden and move again once it is shown", async () => {
    await setHidden(true);
    const hidden = await animations();
    expect(hidden.length).toBeGreaterThan(0);
    expect(hidden.every((animation) => animation.playState === "paused")).toBe(true);
    await setHidden(false);
    expect((await animations()).every((animation) => animation.playState === "running")).toBe(true);
  });

  it("all stop for a player who asks for less motion", async () => {
    await page.emulateMedia({ reducedMotion: "reduce" });
    expect(await animations()).toEqual([]);
    await page.emulateMedia({ reducedMotion: "no-preference" });
    expect((await animations()).length).toBeGreaterThan(0);
  });
});

describe("pieces scrolled out of sight", () => {
  // More trainers without a cover than the library column shows at once.
  const longLibrary = Array.from({ length: 30 }, (_, i) => ({
    id: `trainer_${i}`,
    title: `Trainer ${i}`,
    executable: `game${i}.exe`,
    version: "1.0",
    author: "me",
    cover_url: "",
    cheats: [] as unknown[],
  }));
  // The first one's counter lies below the trainer panel's fold, under a column of switches.
  longLibrary[0]!.cheats = [
    ...Array.from({ length: 14 }, (_, i) => ({
      id: `switch_${i}`,
      name: `Switch ${i}`,
      category: "",
      cheat_type: "toggle",
      is_enabled: false,
    })),
    { id: "coins", name: "Coins", category: "", cheat_type: "nixiecounter", value: 1234, is_enabled: false },
  ];
  let long: BuiltPage | undefined;
  let listPage: Page;

  beforeAll(async () => {
    long = await openBuiltPage({ library: longLibrary });
    listPage = long.page;
    await listPage.locator("li svg[data-gear-color]").nth(29).waitFor({ state: "attached" });
  });

  afterAll(async () => {
    await long?.close();
  });

  /** Waits until the first and the last cover gear of the list are in the play states given. */
  async function waitForStates(first: string, last: string): Promise<void> {
    await listPage.waitForFunction(
      ([firstState, lastState]) => {
        const gears = [...document.querySelectorAll("li svg[data-gear-color]")];
        const state = (gear: Element | undefined) => gear?.getAnimations()[0]?.playState;
        return state(gears[0]) === firstState && state(gears[gears.length - 1]) === lastState;
      },
      [first, last],
    );
  }

  async function scrollList(to: "top" | "bottom"): Promise<void> {
    await listPage.evaluate((where) => {
      const list = document.querySelector("li")!.closest("ul")!.parentElement!;
      list.scrollTop = where === "top" ? 0 : list.scrollHeight;
    }, to);
  }

  it("a library's cover gears stand still and turn again, on the header's tick, once scrolled back", async () => {
    await waitForStates("running", "paused");
    await scrollList("bottom");
    await waitForStates("paused", "running");
    await waitForTicks(listPage);
    await scrollList("top");
    await waitForStates("running", "paused");
    await waitForTicks(listPage);
  });

  it("a counter's tubes below the fold stand still, their glows too, and flicker once scrolled to", async () => {
    /** Play states of the tubes' animations, their glow layers included. */
    const tubeStates = () =>
      listPage.evaluate(() => {
        const tube = document.querySelector("[data-part='tube']")!;
        return [...new Set(tube.getAnimations({ subtree: true }).map((a) => a.playState))];
      });
    await listPage.getByText("Trainer 0", { exact: true }).click();
    await listPage.locator("[data-part='tube']").first().waitFor();
    await listPage.waitForFunction(() =>
      document.querySelector("[data-part='tube']")!.closest("[data-offscreen]"),
    );
    expect(await tubeStates()).toEqual(["paused"]);
    await listPage.locator("[data-part='tube']").first().scrollIntoViewIfNeeded();
    await listPage.waitForFunction(
      () => !document.querySelector("[data-part='tube']")!.closest("[data-offscreen]"),
    );
    expect(await tubeStates()).toEqual(["running"]);
  });
});

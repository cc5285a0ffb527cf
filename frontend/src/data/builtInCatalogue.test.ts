import { describe, expect, it } from "vitest";
import fixtureText from "../../../tests/fixtures/catalogue/built_in_catalogue.json?raw";
import type { CheatItem, TrainerManifest } from "../types/records";
import { BuiltInCatalogue } from "./builtInCatalogue";

// id, title, executable, cheats, then switches, gauges and counters.
const ROWS: [string, string, string, number, number, number, number][] = [
  ["ac_mirage", "Assassin's Creed Mirage", "ACMirage.exe", 21, 15, 3, 3],
  ["ac_valhalla", "Assassin's Creed Valhalla", "ACValhalla.exe", 4, 3, 0, 1],
  ["baldurs_gate_3", "Baldur's Gate 3", "bg3.exe", 18, 13, 3, 2],
  ["black_myth_wukong", "Black Myth: Wukong", "b1-Win64-Shipping.exe", 43, 16, 9, 18],
  ["cyberpunk2077", "Cyberpunk 2077", "Cyberpunk2077.exe", 44, 24, 7, 13],
  ["dark_souls_3", "Dark Souls III", "DarkSoulsIII.exe", 31, 26, 2, 3],
  ["dying_light_2", "Dying Light 2 Stay Human", "DyingLightGame_x64_rwdi.exe", 33, 20, 6, 7],
  ["elden_ring", "Elden Ring Shadow of the Erdtree", "eldenring.exe", 36, 16, 6, 14],
  ["fallout4", "Fallout 4", "Fallout4.exe", 23, 20, 1, 2],
  ["far_cry_6", "Far Cry 6", "FarCry6.exe", 3, 2, 0, 1],
  ["ghost_of_tsushima", "Ghost of Tsushima", "GhostOfTsushima.exe", 33, 15, 3, 15],
  ["god_of_war", "God of War", "GoW.exe", 16, 8, 6, 2],
  ["gta5", "Grand Theft Auto V", "GTA5.exe", 20, 17, 1, 2],
  ["hogwarts_legacy", "Hogwarts Legacy", "HogwartsLegacy.exe", 34, 17, 11, 6],
  ["lies_of_p", "Lies of P", "LiesofP-Win64-Shipping.exe", 26, 7, 9, 10],
  ["manor_lords", "Manor Lords", "ManorLords-Win64-Shipping.exe", 21, 13, 3, 5],
  ["monster_hunter_world", "Monster Hunter World: Iceborne", "MonsterHunterWorld.exe", 56, 43, 7, 6],
  ["palworld", "Palworld", "Palworld-Win64-Shipping.exe", 22, 18, 3, 1],
  ["rdr2", "Red Dead Redemption 2", "RDR2.exe", 14, 11, 2, 1],
  ["re4_remake", "Resident Evil 4", "re4.exe", 35, 21, 6, 8],
  ["sekiro", "Sekiro: Shadows Die Twice", "sekiro.exe", 25, 14, 7, 4],
  ["skyrim", "The Elder Scrolls V: Skyrim Special Edition", "SkyrimSE.exe", 11, 6, 2, 3],
  ["space_marine_2", "Warhammer 40,000: Space Marine 2", "Warhammer 40000 Space Marine 2 - Retail.exe", 8, 6, 2, 0],
  ["spiderman_remastered", "Marvel's Spider", "Spider-Man.exe", 31, 18, 4, 9],
  ["starfield", "Starfield", "Starfield.exe", 37, 28, 5, 4],
  ["witcher3", "The Witcher 3: Wild Hunt", "witcher3.exe", 23, 19, 1, 3],
];

const HAND_MADE = ["ac_valhalla", "far_cry_6"];
const OUTSIDE = ROWS.map(([id]) => id).filter((id) => id !== "palworld" && !HAND_MADE.includes(id));

const CHEAT_KEYS = ["id", "name", "description", "category", "cheat_type", "hotkey", "is_enabled"];
const VALUE_KEYS = ["value", "min_value", "max_value", "step"];
const RECORD_KEYS = ["id", "title", "executable", "version", "author", "cover_url"];

const allCheats = BuiltInCatalogue.flatMap((trainer) => trainer.cheats);

function trainer(id: string): TrainerManifest {
  const found = BuiltInCatalogue.find((entry) => entry.id === id);
  if (!found) throw new Error(`no built-in trainer ${id}`);
  return found;
}

function cheat(id: string): CheatItem {
  const found = allCheats.find((entry) => entry.id === id);
  if (!found) throw new Error(`no built-in cheat ${id}`);
  return found;
}

function tally(values: string[]): Record<string, number> {
  const counts: Record<string, number> = {};
  for (const value of values) counts[value] = (counts[value] ?? 0) + 1;
  return counts;
}

function kinds(cheats: CheatItem[]): [number, number, number] {
  const counts = tally(cheats.map((item) => item.cheat_type));
  return [counts.toggle ?? 0, counts.gauge ?? 0, counts.nixiecounter ?? 0];
}

const hasAll = (item: CheatItem, keys: string[]) => keys.every((key) => key in item);

describe("BuiltInCatalogue", () => {
  it("holds the 26 records in stored order, sorted by id", () => {
    const ids = BuiltInCatalogue.map((entry) => entry.id);
    expect(ids).toEqual(ROWS.map(([id]) => id));
    expect(ids).toEqual([...ids].sort());
  });

  it.each(ROWS)("%s: %s, %s, %i cheats (%i switches, %i gauges, %i counters)", (id, title, executable, count, ...byKind) => {
    const record = trainer(id);
    expect(record).toMatchObject({ title, executable });
    expect(record.cheats).toHaveLength(count);
    expect(kinds(record.cheats)).toEqual(byKind);
  });

  it("totals 668 cheats by kind, by category and by the fields they carry", () => {
    expect(allCheats).toHaveLength(668);
    expect(tally(allCheats.map((item) => item.cheat_type))).toEqual({ toggle: 416, nixiecounter: 143, gauge: 109 });
    expect(tally(allCheats.map((item) => item.category))).toEqual({
      "General Mechanics": 285,
      "Vigor & Defense": 116,
      "Wealth & Commerce": 101,
      "Locomotion & Physics": 99,
      "Arsenal & Supplies": 67,
    });

    const withAllValues = allCheats.filter((item) => hasAll(item, VALUE_KEYS));
    const patterns = allCheats.filter((item) => hasAll(item, ["aob", "patch_enable"]));
    const valueAlone = allCheats.filter((item) => "value" in item && !("min_value" in item));
    const bare = allCheats.filter((item) => !VALUE_KEYS.some((key) => key in item) && !("aob" in item));
    expect(withAllValues).toHaveLength(642);
    expect(patterns.map((item) => item.id)).toEqual(
      trainer("palworld")
        .cheats.filter((item) => item.cheat_type === "toggle")
        .map((item) => item.id),
    );
    expect(patterns).toHaveLength(18);
    expect(allCheats.filter((item) => "patch_disable" in item).map((item) => item.id)).toEqual(["palworld_1"]);
    expect(valueAlone.map((item) => item.id)).toEqual(["acv_silver", "fc6_pesos", "palworld_19"]);
    expect(bare.map((item) => item.cheat_type)).toEqual(Array(5).fill("toggle"));
    expect(BuiltInCatalogue.filter((entry) => "cheats_count" in entry)).toHaveLength(24);
  });

  it("starts every cheat off, carries no pointer or type fields and names no cover image", () => {
    for (const record of BuiltInCatalogue) {
      expect(Object.keys(record).slice(0, RECORD_KEYS.length)).toEqual(RECORD_KEYS);
      expect(Object.keys(record).at(-1)).toBe("cheats");
      expect(record.cover_url).toBe("");
      expect(record).not.toHaveProperty("banner_url");
      expect(record).not.toHaveProperty("created_at");
      expect(new Set(record.cheats.map((item) => item.id)).size).toBe(record.cheats.length);
      expect(new Set(record.cheats.map((item) => item.hotkey)).size).toBe(record.cheats.length);
    }
    for (const item of allCheats) {
      expect(Object.keys(item).slice(0, CHEAT_KEYS.length)).toEqual(CHEAT_KEYS);
      expect(item.is_enabled).toBe(false);
      for (const key of ["pointer_base", "pointer_offsets", "data_type", "default_value"]) {
        expect(item).not.toHaveProperty(key);
      }
    }
  });

  it.each(OUTSIDE)("%s follows the outside trainers' rules", (id) => {
    const record = trainer(id);
    expect(record).toMatchObject({
      author: "Vextor Trainer",
      version: "Latest Game Build (Vextor)",
      cheats_count: record.cheats.length,
    });
    const expectedValues: Record<string, (number | null)[]> = {
      toggle: [null, null, null, null],
      nixiecounter: [999999, null, null, null],
      gauge: [1, 0.25, 5, 0.25],
    };
    record.cheats.forEach((item, index) => {
      expect(item.id).toBe(`${id}_${index + 1}`);
      expect(item.description).toBe(`Vextor Verified: ${item.name}`);
      expect(Object.keys(item)).toEqual([...CHEAT_KEYS, ...VALUE_KEYS]);
      expect([item.value, item.min_value, item.max_value, item.step]).toEqual(expectedValues[item.cheat_type]);
      expect(item.hotkey).toMatch(/^(?:(?:Ctrl|Alt|Shift)\+)?(?:Num [0-9.+/*]|F(?:[1-9]|1[0-2]))$/);
    });
  });

  it("gives the Palworld trainer its patterns, gauges and bank", () => {
    const record = trainer("palworld");
    expect(record).toMatchObject({
      author: "Pistonveil Engine",
      version: "v0.3.x - v0.4.x (Steam / GamePass)",
      cheats_count: 45,
    });
    const pattern = /^(?:[0-9A-F]{2}|\?\?)(?: (?:[0-9A-F]{2}|\?\?))*$/;
    const hexBytes = /^[0-9A-F]{2}(?: [0-9A-F]{2})*$/;
    record.cheats.forEach((item, index) => {
      expect(item.id).toBe(`palworld_${index + 1}`);
      expect(item.description).toMatch(/^[A-Z].*\.$/);
      expect(item.description).not.toMatch(/^Vextor/);
      expect(item.hotkey).toMatch(/^(?:(?:Ctrl|Alt|Shift)\+)?(?:Num [0-9.+/*]|F(?:[1-9]|1[0-2]))$/);
      if (item.cheat_type === "toggle") {
        const extra = item.id === "palworld_1" ? ["patch_disable"] : [];
        expect(Object.keys(item)).toEqual([...CHEAT_KEYS, "aob", "patch_enable", ...extra]);
        expect(item.aob).toMatch(pattern);
        expect(item.patch_enable).toMatch(hexBytes);
      } else if (item.cheat_type === "gauge") {
        expect(Object.keys(item)).toEqual([...CHEAT_KEYS, ...VALUE_KEYS]);
        expect(VALUE_KEYS.map((key) => typeof item[key as keyof CheatItem])).toEqual(Array(4).fill("number"));
      } else {
        expect(Object.keys(item)).toEqual([...CHEAT_KEYS, "value"]);
      }
    });
  });

  it.each([
    ["ac_valhalla", "1.7.0"],
    ["far_cry_6", "1.6.0"],
  ])("%s is a hand-made example of version %s", (id, version) => {
    const record = trainer(id);
    expect(record.version).toBe(version);
    expect(record).not.toHaveProperty("cheats_count");
    expect(record.author).not.toMatch(/Vextor|Pistonveil/);
    record.cheats.forEach((item, index) => {
      expect(item.id).toMatch(/^[a-z0-9]+_[a-z]+$/);
      expect(item.hotkey).toBe(`NUMPAD ${index + 1}`);
      expect(Object.keys(item)).toEqual(item.cheat_type === "nixiecounter" ? [...CHEAT_KEYS, "value"] : CHEAT_KEYS);
    });
  });

  it("holds the far_cry_6 record exactly", () => {
    expect(trainer("far_cry_6")).toStrictEqual({
      id: "far_cry_6",
      title: "Far Cry 6",
      executable: "FarCry6.exe",
      version: "1.6.0",
      author: "Guerrilla",
      cover_url: "",
      cheats: [
        {
          id: "fc6_god",
          name: "Guerrilla Invulnerability (God Mode)",
          description: "Dani takes no bullet or fire damage.",
          category: "Vigor & Defense",
          cheat_type: "toggle",
          hotkey: "NUMPAD 1",
          is_enabled: false,
        },
        {
          id: "fc6_ammo",
          name: "Infinite Ammo & Supremo Weapon",
          description: "Endless ammo and instant Supremo backpack recharge.",
          category: "Arsenal & Supplies",
          cheat_type: "toggle",
          hotkey: "NUMPAD 2",
          is_enabled: false,
        },
        {
          id: "fc6_pesos",
          name: "Yaran Pesos Counter",
          description: "Yaran pesos balance.",
          category: "Wealth & Commerce",
          cheat_type: "nixiecounter",
          hotkey: "NUMPAD 3",
          is_enabled: false,
          value: 2000000,
        },
      ],
    });
  });

  const base = (id: string, name: string, description: string, category: string, cheat_type: string, hotkey: string) =>
    ({ id, name, description, category, cheat_type, hotkey, is_enabled: false }) as const;

  it.each<[string, CheatItem]>([
    [
      "palworld_1",
      {
        ...base(
          "palworld_1",
          "God Mode / Ignore Hits",
          "Prevents all incoming player damage and health decrease.",
          "Vigor & Defense",
          "toggle",
          "Num 1",
        ),
        aob: "F3 0F 11 ?? ?? ?? 00 00 48 8B ?? 24",
        patch_enable: "90 90 90 90 90 90 90 90",
        patch_disable: "F3 0F 11 83 48 02 00 00",
      },
    ],
    [
      "palworld_11",
      {
        ...base(
          "palworld_11",
          "Damage Multiplier Dial",
          "Scale outgoing damage from 1x to 10x.",
          "Arsenal & Supplies",
          "gauge",
          "Num .",
        ),
        value: 2,
        min_value: 1,
        max_value: 10,
        step: 0.5,
      },
    ],
    [
      "palworld_19",
      {
        ...base(
          "palworld_19",
          "Gold / Currency Bank",
          "Set or inject coins directly into player wallet.",
          "Wealth & Commerce",
          "nixiecounter",
          "Ctrl+Num 0",
        ),
        value: 999999,
      },
    ],
    [
      "skyrim_2",
      {
        ...base("skyrim_2", "Infinite HP", "Vextor Verified: Infinite HP", "Vigor & Defense", "toggle", "Num 1"),
        value: null,
        min_value: null,
        max_value: null,
        step: null,
      },
    ],
    [
      "skyrim_8",
      {
        ...base(
          "skyrim_8",
          "Set Game Speed",
          "Vextor Verified: Set Game Speed",
          "Locomotion & Physics",
          "gauge",
          "Num 7",
        ),
        value: 1,
        min_value: 0.25,
        max_value: 5,
        step: 0.25,
      },
    ],
  ])("holds %s exactly", (id, expected) => {
    expect(cheat(id)).toStrictEqual(expected);
  });

  it("holds palworld_8, a patch that stores a value", () => {
    expect(cheat("palworld_8")).toMatchObject({
      name: "100% Pal Capture Rate",
      category: "Arsenal & Supplies",
      cheat_type: "toggle",
      hotkey: "Num 8",
      aob: "F3 0F 10 87 ?? ?? 00 00 F3 0F 59",
      patch_enable: "C7 87 20 01 00 00 00 00 80 3F",
    });
  });

  it("matches the shared JSON copy that the core's record tests read", () => {
    expect(fixtureText).toBe(`${JSON.stringify(BuiltInCatalogue, null, 2)}\n`);
  });
});

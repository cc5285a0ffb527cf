import { afterEach, describe, expect, it, vi } from "vitest";
import { BuiltInCatalogue } from "../data/builtInCatalogue";
import type { MemoryMatch } from "../types/records";
import type { CommandName } from "./commands";
import { SIMULATED_PROCESSES, Simulator } from "./simulator";

function candidates(count: number): MemoryMatch[] {
  return Array.from({ length: count }, (_, i) => ({
    address: 0x1000 + i * 8,
    prev_value: 7,
    current_value: 10 + i,
    data_type: i % 2 ? "Float" : "Int32",
  }));
}

afterEach(() => vi.restoreAllMocks());

describe("Simulator", () => {
  it("lists the eight processes in their order, as new records each time", () => {
    const first = Simulator("list_processes_cmd");
    expect(first.map((p) => [p.pid, p.name])).toEqual([
      [14028, "Palworld-Win64-Shipping.exe"],
      [9812, "Cyberpunk2077.exe"],
      [6540, "bg3.exe"],
      [1820, "eldenring.exe"],
      [2980, "SkyrimSE.exe"],
      [8204, "HogwartsLegacy.exe"],
      [4120, "steam.exe"],
      [1044, "explorer.exe"],
    ]);
    first[0]!.name = "changed";
    expect(Simulator("list_processes_cmd")[0]!.name).toBe(SIMULATED_PROCESSES[0]!.name);
  });

  it.each([
    ["0", 0, 500],
    ["not a number", Number.NaN, 500],
    ["absent", undefined, 500],
    ["-3.5", -3.5, -3.5],
  ])("first-scans for 500 when the target is %s", (_, targetValue, expected) => {
    const result = Simulator("first_scan_cmd", { pid: 1, targetValue, dataType: "Double" });
    expect(result.matches.length).toBeGreaterThanOrEqual(120);
    expect(result.matches.length).toBeLessThanOrEqual(199);
    expect(result.match_count).toBe(result.matches.length);
    expect(result.total_scanned_bytes).toBe(536_870_912);
    expect(result.matches.every((m) => m.prev_value === expected && m.current_value === expected)).toBe(true);
    expect(result.matches.slice(0, 4).map((m) => m.data_type)).toEqual(["Int32", "Float", "Int64", "Int32"]);
  });

  it.each([
    ["lowest", 0, 120, [0x140000000, 0x140001000]],
    ["highest", 0.999999, 199, [0x140000000 + 2047, 0x140001000 + 2047]],
  ])("draws the %s count and addresses from the random numbers", (_, random, count, addresses) => {
    vi.spyOn(Math, "random").mockReturnValue(random);
    const matches = Simulator("wizard_first_scan_cmd", { pid: 1, targetValue: 42 });
    expect(matches).toHaveLength(count);
    expect(matches.slice(0, 2).map((m) => m.address)).toEqual(addresses);
  });

  it.each([
    [0, 0],
    [19, 1],
    [39, 1],
    [40, 2],
    [59, 2],
    [60, 3],
    [1000, 3],
  ])("a next scan of %i candidates keeps %i from the start", (count, kept) => {
    const list = candidates(count);
    const result = Simulator("next_scan_cmd", { pid: 1, currentMatches: list, conditionType: "changed" });
    expect(result.matches.map((m) => m.address)).toEqual(list.slice(0, kept).map((m) => m.address));
    expect(result.match_count).toBe(kept);
    expect(result.total_scanned_bytes).toBe(0);
  });

  it.each([
    ["the exact value when given", "exact", 1234, 1234],
    ["the exact value over the condition", "decreased", 0, 0],
    ["minus 50 for decreased", "decreased", null, -40],
    ["plus 100 for exact without a value", "exact", null, 110],
    ["plus 100 for an empty condition", "", undefined, 110],
    ["plus 100 for any other word", "Decreased", undefined, 110],
  ])("a wizard next scan sets %s", (_, conditionType, exactVal, expected) => {
    const [kept] = Simulator("wizard_next_scan_cmd", {
      pid: 1,
      currentMatches: candidates(1),
      conditionType,
      exactVal,
    });
    expect(kept).toEqual({ address: 0x1000, prev_value: 10, current_value: expected, data_type: "Int32" });
  });

  it("ignores the advanced next scan's values, so exact 1234 still adds 100", () => {
    const result = Simulator("next_scan_cmd", {
      pid: 1,
      currentMatches: candidates(1),
      conditionType: "exact",
      val1: 1234,
      val2: null,
    });
    expect(result.matches[0]?.current_value).toBe(110);
  });

  it("answers the signature text and the first built-in record", () => {
    expect(Simulator("generate_aob_cmd", { pid: 1, address: 0, size: 3 })).toBe(
      "48 89 5C 24 08 57 48 83 EC ?? 48 8B 05 ?? ?? ?? ??",
    );
    expect(Simulator("parse_ce_table_cmd", { xmlContent: "<x/>", fileName: "x.CT" })).toEqual(
      BuiltInCatalogue[0],
    );
  });

  it.each<CommandName>([
    "get_modules_cmd",
    "read_memory_cmd",
    "write_memory_int32_cmd",
    "write_memory_float_cmd",
    "scan_aob_cmd",
    "apply_aob_patch_cmd",
    "revert_aob_patch_cmd",
    "freeze_value_int32_cmd",
    "freeze_value_float_cmd",
    "unfreeze_value_cmd",
    "list_frozen_cmd",
    "fetch_cloud_index_cmd",
    "fetch_cloud_trainer_cmd",
    "submit_cloud_cheat_cmd",
  ])("answers %s with true", (cmd) => {
    expect(Simulator(cmd)).toBe(true);
  });
});

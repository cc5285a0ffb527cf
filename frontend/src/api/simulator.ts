// Made-up answers for every command, used when the front end runs outside the shell.
import { BuiltInCatalogue } from "../data/builtInCatalogue";
import type { DataType, MemoryMatch, ProcessInfo } from "../types/records";
import type { CommandAnswer, CommandArgs, CommandName } from "./commands";

export const SIMULATED_PROCESSES: readonly Readonly<ProcessInfo>[] = [
  { pid: 14028, name: "Palworld-Win64-Shipping.exe", title: "Palworld", memory_mb: 4210 },
  { pid: 9812, name: "Cyberpunk2077.exe", title: "Cyberpunk 2077 (v2.13)", memory_mb: 5800 },
  { pid: 6540, name: "bg3.exe", title: "Baldur's Gate 3", memory_mb: 6100 },
  { pid: 1820, name: "eldenring.exe", title: "ELDEN RING™", memory_mb: 3400 },
  { pid: 2980, name: "SkyrimSE.exe", title: "The Elder Scrolls V: Skyrim Special Edition", memory_mb: 2200 },
  { pid: 8204, name: "HogwartsLegacy.exe", title: "Hogwarts Legacy", memory_mb: 5120 },
  { pid: 4120, name: "steam.exe", title: "Steam Client Bootstrapper", memory_mb: 180 },
  { pid: 1044, name: "explorer.exe", title: "Windows Explorer", memory_mb: 120 },
];

export const SIMULATED_DEFAULT_TARGET = 500;
export const SIMULATED_FIRST_ADDRESS = 0x140000000;
export const SIMULATED_FIRST_SCAN_BYTES = 536_870_912;
export const SIMULATED_SIGNATURE = "48 89 5C 24 08 57 48 83 EC ?? 48 8B 05 ?? ?? ?? ??";
const CANDIDATE_TYPES: readonly DataType[] = ["Int32", "Float", "Int64"];

function randomWhole(below: number): number {
  return Math.floor(Math.random() * below);
}

function firstScanCandidates(targetValue: number | undefined): MemoryMatch[] {
  const target =
    typeof targetValue === "number" && targetValue !== 0 && !Number.isNaN(targetValue)
      ? targetValue
      : SIMULATED_DEFAULT_TARGET;
  const count = 120 + randomWhole(80);
  return Array.from({ length: count }, (_, i) => ({
    address: SIMULATED_FIRST_ADDRESS + i * 4096 + randomWhole(2048),
    prev_value: target,
    current_value: target,
    data_type: CANDIDATE_TYPES[i % 3] ?? "Int32",
  }));
}

/** How many candidates a simulated next scan keeps out of `total`. */
export function keptCandidateCount(total: number): number {
  if (total <= 0) return 0;
  return Math.min(3, Math.max(1, Math.floor(total * 0.05)));
}

function nextScanCandidates(
  currentMatches: MemoryMatch[] | undefined,
  conditionType: string | undefined,
  exactVal: number | null | undefined,
): MemoryMatch[] {
  const matches = currentMatches ?? [];
  const condition = conditionType ? conditionType : "exact";
  return matches.slice(0, keptCandidateCount(matches.length)).map((match) => {
    let current: number;
    if (exactVal !== undefined && exactVal !== null) current = exactVal;
    else if (condition === "decreased") current = match.current_value - 50;
    else current = match.current_value + 100;
    return {
      address: match.address,
      prev_value: match.current_value,
      current_value: current,
      data_type: match.data_type,
    };
  });
}

// One entry per command, so a command added to the type without a simulated answer fails to compile.
type SimulatorTable = {
  [C in CommandName]: (args: Partial<CommandArgs<C>>) => CommandAnswer<C>;
};

const answerTrue = () => true as const;

const table: SimulatorTable = {
  list_processes_cmd: () => SIMULATED_PROCESSES.map((process) => ({ ...process })),
  wizard_first_scan_cmd: (args) => firstScanCandidates(args.targetValue),
  first_scan_cmd: (args) => {
    const matches = firstScanCandidates(args.targetValue);
    return { matches, total_scanned_bytes: SIMULATED_FIRST_SCAN_BYTES, match_count: matches.length };
  },
  wizard_next_scan_cmd: (args) => nextScanCandidates(args.currentMatches, args.conditionType, args.exactVal),
  next_scan_cmd: (args) => {
    // The next scan's values travel as val1/val2, which the simulator does not read.
    const matches = nextScanCandidates(args.currentMatches, args.conditionType, undefined);
    return { matches, total_scanned_bytes: 0, match_count: matches.length };
  },
  generate_aob_cmd: () => SIMULATED_SIGNATURE,
  parse_ce_table_cmd: () => {
    const first = BuiltInCatalogue[0];
    if (!first) throw new Error("the built-in catalogue is empty");
    return structuredClone(first);
  },
  get_modules_cmd: answerTrue,
  read_memory_cmd: answerTrue,
  write_memory_int32_cmd: answerTrue,
  write_memory_float_cmd: answerTrue,
  scan_aob_cmd: answerTrue,
  apply_aob_patch_cmd: answerTrue,
  revert_aob_patch_cmd: answerTrue,
  freeze_value_int32_cmd: answerTrue,
  freeze_value_float_cmd: answerTrue,
  unfreeze_value_cmd: answerTrue,
  list_frozen_cmd: answerTrue,
  fetch_cloud_index_cmd: answerTrue,
  fetch_cloud_trainer_cmd: answerTrue,
  submit_cloud_cheat_cmd: answerTrue,
};

/**
 * Answers a command at once with a plausible made-up value; remembers nothing between calls.
 * Never throws; missing arguments take their defaults, and a name it does not know answers true.
 */
export function Simulator<C extends CommandName>(cmd: C, args?: Partial<CommandArgs<C>>): CommandAnswer<C> {
  const answer = (table[cmd] ?? answerTrue) as (args: Partial<CommandArgs<C>>) => CommandAnswer<C>;
  return answer(args ?? {});
}

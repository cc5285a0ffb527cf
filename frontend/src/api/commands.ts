// The 21 commands of the core: each name with its argument object and its answer.
import type {
  CloudIndexResponse,
  FrozenValue,
  MemoryMatch,
  ModuleInfo,
  PatchRecord,
  ProcessInfo,
  ScanResult,
  TrainerManifest,
} from "../types/records";

type NoArgs = Record<string, never>;

export interface Commands {
  list_processes_cmd: { args: NoArgs; result: ProcessInfo[] };
  get_modules_cmd: { args: { pid: number }; result: ModuleInfo[] };
  read_memory_cmd: { args: { pid: number; address: number; size: number }; result: number[] | null };
  write_memory_int32_cmd: { args: { pid: number; address: number; value: number }; result: boolean };
  write_memory_float_cmd: { args: { pid: number; address: number; value: number }; result: boolean };
  first_scan_cmd: { args: { pid: number; targetValue: number; dataType: string }; result: ScanResult };
  next_scan_cmd: {
    args: {
      pid: number;
      currentMatches: MemoryMatch[];
      conditionType: string;
      val1: number | null;
      val2: number | null;
    };
    result: ScanResult;
  };
  wizard_first_scan_cmd: { args: { pid: number; targetValue: number }; result: MemoryMatch[] };
  wizard_next_scan_cmd: {
    args: { pid: number; currentMatches: MemoryMatch[]; conditionType: string; exactVal: number | null };
    result: MemoryMatch[];
  };
  scan_aob_cmd: { args: { pid: number; pattern: string }; result: number[] };
  generate_aob_cmd: { args: { pid: number; address: number; size: number }; result: string | null };
  apply_aob_patch_cmd: { args: { pid: number; aobPattern: string; patchHex: string }; result: PatchRecord };
  revert_aob_patch_cmd: { args: { pid: number; record: PatchRecord }; result: boolean };
  freeze_value_int32_cmd: {
    args: { id: string; pid: number; address: number; value: number };
    result: boolean;
  };
  freeze_value_float_cmd: {
    args: { id: string; pid: number; address: number; value: number };
    result: boolean;
  };
  unfreeze_value_cmd: { args: { id: string }; result: boolean };
  list_frozen_cmd: { args: NoArgs; result: FrozenValue[] };
  parse_ce_table_cmd: { args: { xmlContent: string; fileName: string }; result: TrainerManifest };
  fetch_cloud_index_cmd: { args: NoArgs; result: CloudIndexResponse };
  fetch_cloud_trainer_cmd: { args: { gameId: string }; result: TrainerManifest };
  submit_cloud_cheat_cmd: { args: { manifest: TrainerManifest }; result: string };
}

export type CommandName = keyof Commands;
export type CommandArgs<C extends CommandName> = Commands[C]["args"];
export type CommandResult<C extends CommandName> = Commands[C]["result"];

/** Commands for which the simulator makes up a real answer; it answers every other one with true. */
export type SimulatedCommand =
  | "list_processes_cmd"
  | "wizard_first_scan_cmd"
  | "first_scan_cmd"
  | "wizard_next_scan_cmd"
  | "next_scan_cmd"
  | "generate_aob_cmd"
  | "parse_ce_table_cmd";

/** What a command can answer: the core's result, or outside the shell the simulator's stand-in. */
export type CommandAnswer<C extends CommandName> =
  CommandResult<C> | (C extends SimulatedCommand ? never : true);

/** The argument list of a call: nothing for a command without arguments, else its argument object. */
export type CommandArgList<C extends CommandName> =
  CommandArgs<C> extends NoArgs ? [] : [args: CommandArgs<C>];

// The core's records in their JSON form, as the commands and the catalogue service carry them.

/** Name of a scanned value's type. */
export type DataType = "Int32" | "Int64" | "Float" | "Double" | "Int16" | "Byte";

/** Kind of control a cheat is shown as. */
export type CheatType = "toggle" | "gauge" | "nixiecounter" | "buttonaction";

export interface ProcessInfo {
  pid: number;
  name: string;
  title: string;
  memory_mb: number;
}

export interface ModuleInfo {
  name: string;
  base_address: number;
  size: number;
}

export interface MemoryMatch {
  address: number;
  prev_value: number;
  current_value: number;
  data_type: DataType;
}

export interface ScanResult {
  matches: MemoryMatch[];
  total_scanned_bytes: number;
  match_count: number;
}

export interface PatchRecord {
  address: number;
  original_bytes: number[];
  patch_bytes: number[];
  is_enabled: boolean;
}

export interface FrozenValue {
  id: string;
  pid: number;
  address: number;
  bytes: number[];
  value_repr: string;
}

/** One cheat of a trainer; an optional field is absent when missing or null. */
export interface CheatItem {
  id: string;
  name: string;
  description?: string | null;
  category: string;
  /** Normally a CheatType; records from outside may carry any text, shown as a switch. */
  cheat_type: CheatType | (string & {});
  hotkey?: string | null;
  is_enabled: boolean;
  aob?: string | null;
  patch_enable?: string | null;
  patch_disable?: string | null;
  pointer_base?: string | null;
  pointer_offsets?: number[] | null;
  data_type?: string | null;
  value?: number | null;
  min_value?: number | null;
  max_value?: number | null;
  step?: number | null;
  default_value?: number | null;
}

/** A game's trainer as the library keeps it. */
export interface TrainerManifest {
  id: string;
  title: string;
  executable: string;
  version: string;
  author: string;
  cover_url?: string | null;
  banner_url?: string | null;
  /** The catalogue's stated number of cheats; only built-in records carry it. */
  cheats_count?: number;
  cheats: CheatItem[];
  created_at?: string | null;
}

export interface TrainerSummary {
  id: string;
  title: string;
  executable: string;
  version: string;
  author: string;
  cheats_count: number;
  cover_url?: string | null;
}

export interface CloudIndexResponse {
  version: string;
  updated_at: string;
  games_count: number;
  trainers: TrainerSummary[];
}

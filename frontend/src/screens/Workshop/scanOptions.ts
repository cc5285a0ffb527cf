// The workshop's choice lists: data types and next-scan conditions, by the words the core takes.
import type { DataType } from "../../types/records";

export const DATA_TYPE_OPTIONS: readonly { value: DataType; label: string }[] = [
  { value: "Int32", label: "4 Bytes (Int32)" },
  { value: "Int64", label: "8 Bytes (Int64)" },
  { value: "Float", label: "Float (Single)" },
  { value: "Double", label: "Double" },
  { value: "Byte", label: "Byte (1 Byte)" },
];

export const CONDITION_OPTIONS: readonly { value: string; label: string }[] = [
  { value: "exact", label: "Exact Value" },
  { value: "increased", label: "Increased Value" },
  { value: "decreased", label: "Decreased Value" },
  { value: "changed", label: "Changed Value" },
  { value: "unchanged", label: "Unchanged Value" },
];

/** The endings of the files the importer takes, as the chooser's accept list names them. */
export const TABLE_FILE_ENDINGS = [".ct", ".CT", ".xml"] as const;

/** Whether a file's name ends in a table ending, in any case (a dropped file is not filtered by the chooser). */
export function isTableFileName(name: string): boolean {
  const lowered = name.toLowerCase();
  return TABLE_FILE_ENDINGS.some((ending) => lowered.endsWith(ending.toLowerCase()));
}

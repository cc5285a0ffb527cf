// The candidate table's lock marks, which freeze a candidate's value in the target process.
import { useCallback, useEffect, useRef, useState } from "react";
import { CommandApi } from "../../api/commandApi";
import { upperHex } from "../../lib/address";
import { SoundEngine } from "../../sound/soundEngine";
import type { DataType, MemoryMatch } from "../../types/records";

export const NO_TARGET_ALERT = "Please select a target game process in the top bar first.";
export const UNFREEZABLE_TOOLTIP = "Freezing supports 4-byte integers and floats";

const FREEZABLE_TYPES: ReadonlySet<DataType> = new Set(["Int32", "Float"]);

export function isFreezable(dataType: DataType): boolean {
  return FREEZABLE_TYPES.has(dataType);
}

/** The frozen-value id of a locked candidate: "workshop_" and its address in upper-case hex. */
export function lockId(address: number): string {
  return `workshop_${upperHex(address)}`;
}

export interface FreezeLocks {
  isLocked(address: number): boolean;
  /** Flips the candidate's mark and freezes or releases its value in `pid`. */
  toggle(match: MemoryMatch, pid: number | null): void;
}

/**
 * Marks keyed by address, kept across scans. Locking needs a process (else the alert, and nothing
 * changes) and a 4-byte integer or float; unlocking always releases. A freeze that the core refuses
 * takes the mark off again. Every value still locked is released when the screen goes away, since
 * its marks go with it and nothing else could release them.
 */
export function useFreezeLocks(): FreezeLocks {
  const [marks, setMarks] = useState<ReadonlyMap<number, boolean>>(() => new Map());
  const frozenIds = useRef(new Set<string>());

  useEffect(() => {
    const frozen = frozenIds.current;
    return () => {
      for (const id of frozen) void CommandApi.unfreezeValue(id).catch(() => undefined);
      frozen.clear();
    };
  }, []);

  const setMark = useCallback((address: number, on: boolean) => {
    setMarks((previous) => new Map(previous).set(address, on));
  }, []);

  // Both stay the same functions until a mark changes, so rows whose mark is unchanged need no drawing.
  const toggle = useCallback(
    (match: MemoryMatch, pid: number | null) => {
      const { address } = match;
      const id = lockId(address);
      if (marks.get(address) === true) {
        setMark(address, false);
        SoundEngine.playSwitch(false);
        frozenIds.current.delete(id);
        void CommandApi.unfreezeValue(id).catch(() => undefined);
        return;
      }
      if (pid === null) {
        window.alert(NO_TARGET_ALERT);
        return;
      }
      if (!isFreezable(match.data_type)) return;
      setMark(address, true);
      SoundEngine.playSwitch(true);
      frozenIds.current.add(id);
      const freeze = match.data_type === "Float" ? CommandApi.freezeValueFloat : CommandApi.freezeValueInt32;
      freeze(id, pid, address, match.current_value).catch(() => {
        frozenIds.current.delete(id);
        setMark(address, false);
      });
    },
    [marks, setMark],
  );
  const isLocked = useCallback((address: number) => marks.get(address) === true, [marks]);

  return { isLocked, toggle };
}

// What the tests of the two scanning screens share: candidates, stubbed sounds and alert, fake time.
import { act } from "@testing-library/react";
import { afterEach, beforeEach, vi, type MockInstance } from "vitest";
import { SoundEngine } from "../../sound/soundEngine";
import type { DataType, MemoryMatch } from "../../types/records";

export function match(address: number, data_type: DataType = "Int32", value = 100): MemoryMatch {
  return { address, prev_value: value, current_value: value, data_type };
}

export interface ScanScreenStubs {
  /** The web view's alert, stubbed afresh for each test. */
  alert: MockInstance<(message?: string) => void>;
}

/**
 * Registers, for the calling test file, fake timers and silent sounds around each test, and
 * answers the alert stub that each test gets.
 */
export function stubScanScreens(): ScanScreenStubs {
  const stubs = {} as ScanScreenStubs;
  beforeEach(() => {
    vi.useFakeTimers();
    stubs.alert = vi.spyOn(window, "alert").mockImplementation(() => undefined);
    for (const sound of ["playSwitch", "playDialTick", "playAetherChime", "playSteamHiss"] as const) {
      vi.spyOn(SoundEngine, sound).mockImplementation(() => undefined);
    }
  });
  afterEach(() => {
    vi.useRealTimers();
  });
  return stubs;
}

/** Lets `ms` of fake time pass and every answer due by then arrive. */
export async function settle(ms = 0) {
  await act(() => vi.advanceTimersByTimeAsync(ms));
}

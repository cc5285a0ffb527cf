import { act, renderHook } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { success, warn, type Toast } from "./toast";
import { useToast } from "./useToast";

beforeEach(() => {
  vi.useFakeTimers();
});

afterEach(() => {
  vi.useRealTimers();
});

const a = success("Active: God Mode");
const b = warn("Deleted Palworld");

describe("useToast", () => {
  it.each<[string, [number, Toast][], [number, string | null][]]>([
    [
      "one toast hides after 4,500 ms",
      [[0, a]],
      [
        [4499, a.text],
        [4500, null],
      ],
    ],
    [
      "the same text again hides 4,500 ms after its first showing",
      [
        [0, a],
        [3000, a],
      ],
      [
        [4499, a.text],
        [4500, null],
        [7500, null],
      ],
    ],
    [
      "another text in between keeps its own 4,500 ms",
      [
        [0, a],
        [3000, b],
      ],
      [
        [4500, b.text],
        [7499, b.text],
        [7500, null],
      ],
    ],
    [
      "a toast shown again after the first one went keeps its own time",
      [
        [0, a],
        [5000, a],
      ],
      [
        [4500, null],
        [9499, a.text],
        [9500, null],
      ],
    ],
  ])("%s", (_, shows, checks) => {
    const { result } = renderHook(() => useToast());
    const events = [
      ...shows.map(([at, toast]) => ({ at, run: () => result.current.showToast(toast) })),
      ...checks.map(([at, text]) => ({
        at,
        run: () => expect(result.current.toast?.text ?? null).toBe(text),
      })),
    ].sort((x, y) => x.at - y.at);
    let now = 0;
    for (const event of events) {
      act(() => vi.advanceTimersByTime(event.at - now));
      now = event.at;
      act(event.run);
    }
  });

  it("hides at once and replaces the shown toast", () => {
    const { result } = renderHook(() => useToast());
    act(() => result.current.showToast(a));
    act(() => result.current.showToast(b));
    expect(result.current.toast).toEqual(b);
    act(() => result.current.hideToast());
    expect(result.current.toast).toBeNull();
  });
});

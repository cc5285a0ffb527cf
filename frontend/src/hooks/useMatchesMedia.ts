// Whether the page matches a media query, followed as the window changes.
import { useCallback, useSyncExternalStore } from "react";

/** True while `query` matches; always false where the page cannot ask (no `matchMedia`). */
export function useMatchesMedia(query: string): boolean {
  const subscribe = useCallback(
    (changed: () => void) => {
      if (typeof window.matchMedia !== "function") return () => {};
      const media = window.matchMedia(query);
      media.addEventListener("change", changed);
      return () => media.removeEventListener("change", changed);
    },
    [query],
  );
  return useSyncExternalStore(subscribe, () =>
    typeof window.matchMedia === "function" ? window.matchMedia(query).matches : false,
  );
}

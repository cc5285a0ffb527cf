// Stops the animations of a piece while it is scrolled out of sight.
import { useEffect, useRef, type RefObject } from "react";
import { markOffscreen } from "../lib/offscreen";

/** A ref for the piece's outer element: while none of it is in sight, its animations stand still. */
export function useOffscreenPause<T extends Element>(): RefObject<T | null> {
  const element = useRef<T>(null);
  useEffect(() => (element.current ? markOffscreen(element.current) : undefined), []);
  return element;
}

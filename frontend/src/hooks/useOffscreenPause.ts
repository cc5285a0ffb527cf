// Stops the animations of a piece while it is scrolled out of sight, and keeps them on its area's tick.
import { useEffect, useRef, type RefObject } from "react";
import { markOffscreen } from "../lib/offscreen";
import { alignSteps } from "../lib/stepTicks";

/**
 * A ref for the piece's outer element: while none of it is in sight, its animations stand still;
 * each one that starts (the piece drawn, a lamp lit) and all of them once the piece is back in
 * sight (they go on from where they stood) are put on its area's tick.
 */
export function useOffscreenPause<T extends Element>(): RefObject<T | null> {
  const element = useRef<T>(null);
  useEffect(() => {
    const piece = element.current;
    if (!piece) return undefined;
    const unmark = markOffscreen(piece);
    const align = () => alignSteps(piece);
    align();
    piece.addEventListener("animationstart", align);
    const watch = new MutationObserver(align);
    watch.observe(piece, { attributes: true, attributeFilter: ["data-offscreen"] });
    return () => {
      unmark();
      piece.removeEventListener("animationstart", align);
      watch.disconnect();
    };
  }, []);
  return element;
}

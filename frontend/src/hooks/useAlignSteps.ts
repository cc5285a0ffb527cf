// Keeps the steps of a piece's endless animations on the tick of its area of the window.
import { useEffect, type RefObject } from "react";
import { alignSteps } from "../lib/stepTicks";

/**
 * Puts the animations of `piece`'s element on its area's tick: each one that starts (the piece
 * drawn, a lamp lit), and all of them again when the piece comes back into sight (they went on
 * from where they stood while it was out of it, `usePauseOffscreen`).
 */
export function useAlignSteps(piece: RefObject<Element | null>): void {
  useEffect(() => {
    const element = piece.current;
    if (!element) return undefined;
    const align = () => alignSteps(element);
    align();
    element.addEventListener("animationstart", align);
    const watch = new MutationObserver(align);
    watch.observe(element, { attributes: true, attributeFilter: ["data-offscreen"] });
    return () => {
      element.removeEventListener("animationstart", align);
      watch.disconnect();
    };
  }, [piece]);
}

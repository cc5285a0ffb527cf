// Stops the animations of a piece while it is scrolled out of sight.
import { useEffect, type RefObject } from "react";
import { markOffscreen } from "../lib/offscreen";

/**
 * While none of `piece`'s element is in sight it carries `data-offscreen`, and the style sheet
 * holds its animations still; once it is back in sight they go on from where they stood.
 */
export function usePauseOffscreen(piece: RefObject<Element | null>): void {
  useEffect(() => {
    const element = piece.current;
    return element ? markOffscreen(element) : undefined;
  }, [piece]);
}

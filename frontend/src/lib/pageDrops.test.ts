import { describe, expect, it } from "vitest";
import { preventPageFileDrops } from "./pageDrops";

function dispatch(type: string, on: EventTarget): boolean {
  const event = new Event(type, { bubbles: true, cancelable: true });
  on.dispatchEvent(event);
  return event.defaultPrevented;
}

describe("preventPageFileDrops", () => {
  it.each(["dragover", "drop"])("cancels a %s anywhere on the page until undone", (type) => {
    const spot = document.body.appendChild(document.createElement("div"));
    const undo = preventPageFileDrops(window);
    expect(dispatch(type, spot)).toBe(true);
    undo();
    expect(dispatch(type, spot)).toBe(false);
    spot.remove();
  });
});

// Puts the steps of a piece's endless animations on the tick of the part of the window it lies in.
import motion from "../styles/motion.json";

/** One step of every endless stepped animation, in ms (the style sheet's keyframes are made with it). */
export const STEP_MS: number = motion.stepMs;

/** How many ticks of each step the gears use (`data-step-slot` 0 and 1), evenly spread. */
const SLOTS = 2;

/**
 * The delay that puts the steps of an animation started at `startMs` (timeline time) with
 * `delayMs` at `offsetMs` past every multiple of `stepMs`, moving it by at most half a step.
 */
export function alignedDelay(startMs: number, delayMs: number, offsetMs: number, stepMs = STEP_MS): number {
  const off = (((offsetMs - startMs - delayMs) % stepMs) + stepMs) % stepMs;
  return delayMs + (off > stepMs / 2 ? off - stepMs : off);
}

/**
 * Where in each step the gears of `element`'s area step: half a step later where an ancestor has
 * `data-step-slot` 1 than where it has 0 or none.
 */
export function slotOffset(element: Element): number {
  const slot = Number(element.closest("[data-step-slot]")?.getAttribute("data-step-slot") ?? 0);
  return ((Number.isInteger(slot) ? slot : 0) % SLOTS) * (STEP_MS / SLOTS);
}

/**
 * Puts the running endless CSS animations of `element` and its descendants on its area's tick
 * once each has started (nothing where the web view has no Web Animations; a paused one is left
 * as it stands, transitions too). The CPU painter repaints one box around everything that
 * changed in a frame, and each repaint also costs a good deal whatever its size: pieces near each
 * other (the header's and the library's gears, down the window's left side; the panel's gear and
 * lamps) step in the same frame, and the two areas in different frames, rather than each piece
 * on its own tick or all together in one box over most of the window.
 */
export function alignSteps(element: Element): void {
  if (typeof element.getAnimations !== "function" || typeof CSSAnimation === "undefined") return;
  for (const animation of element.getAnimations({ subtree: true })) {
    if (!(animation instanceof CSSAnimation)) continue;
    animation.ready.then(
      () => {
        const effect = animation.effect;
        if (!effect || animation.playState !== "running" || animation.startTime === null) return;
        const timing = effect.getTiming();
        if (timing.iterations !== Infinity || Number(timing.duration) % STEP_MS !== 0) return;
        const delay = Number(timing.delay ?? 0);
        effect.updateTiming({ delay: alignedDelay(Number(animation.startTime), delay, slotOffset(element)) });
      },
      () => {}, // cancelled (the piece went away or its animation was replaced): nothing to align
    );
  }
}

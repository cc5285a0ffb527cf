// Keeps the page's endless animations on one clock, so that their steps share repaints.

/** The animations that change a few times a second, on the same ticks (the style sheet's
 *  stepped turns and sampled curves); the ones that move at every frame gain nothing from it. */
const STEPPED = new Set([
  "gearSpinSlow",
  "gearSpinSlowReverse",
  "nixieFlicker",
  "nixieGlow",
  "nixieGlowHot",
  "pulseSampled",
]);

/**
 * Puts every running stepped endless CSS animation of `element` and its descendants in step with the
 * page-wide clock, as if it had run since page time 0 (after its delay): they then all take their
 * steps in the same frames, one repaint for all, however long each one stood still.
 */
export function realignAnimations(element: Element): void {
  if (typeof element.getAnimations !== "function") return; // a web view without Web Animations
  for (const animation of element.getAnimations({ subtree: true })) {
    const name = "animationName" in animation ? String(animation.animationName) : "";
    const timing = animation.effect?.getTiming();
    // A paused one is held by something else (a hidden page) and setting its start would run it.
    if (!STEPPED.has(name) || !timing || timing.iterations !== Infinity) continue;
    if (animation.playState !== "running") continue;
    animation.startTime = -Number(timing.delay ?? 0);
  }
}

/**
 * Puts each stepped animation of `doc` in step with the page-wide clock as soon as it starts:
 * animations start at the first style update after their element is drawn, which differs from
 * piece to piece, and each distinct phase would cost its own repaints. Answers a function that
 * stops doing so.
 */
export function alignEndlessAnimations(doc: Document): () => void {
  const started = (event: Event) => {
    if (event.target instanceof Element) realignAnimations(event.target);
  };
  doc.addEventListener("animationstart", started, true);
  return () => doc.removeEventListener("animationstart", started, true);
}

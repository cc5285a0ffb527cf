// Marks elements scrolled out of sight, so the style sheet can stop their animations there.

let observer: IntersectionObserver | null = null;

/**
 * Puts every running endless CSS animation of `element` and its descendants in step with the
 * page-wide clock, as if it had run since page time 0 (after its delay): they then all take their
 * steps in the same frames, one repaint for all, however long each one stood still.
 */
export function realignAnimations(element: Element): void {
  for (const animation of element.getAnimations({ subtree: true })) {
    const timing = animation.effect?.getTiming();
    // A paused one is held by something else (a hidden page) and setting its start would run it.
    if (!timing || timing.iterations !== Infinity || animation.playState !== "running") continue;
    animation.startTime = -Number(timing.delay ?? 0);
  }
}

function shared(): IntersectionObserver | null {
  if (typeof IntersectionObserver === "undefined") return null;
  observer ??= new IntersectionObserver((entries) => {
    for (const entry of entries) {
      const target = entry.target;
      if (!entry.isIntersecting) {
        target.setAttribute("data-offscreen", "");
      } else if (target.hasAttribute("data-offscreen")) {
        target.removeAttribute("data-offscreen");
        realignAnimations(target);
      }
    }
  });
  return observer;
}

/**
 * Sets `data-offscreen` on `element` while no part of it lies in the visible part of the page and
 * of its scroll containers, and removes it once some part does; answers a function that stops
 * watching and removes the mark. Where the web view has no IntersectionObserver nothing is marked.
 */
export function markOffscreen(element: Element): () => void {
  const watcher = shared();
  if (!watcher) return () => {};
  watcher.observe(element);
  return () => {
    watcher.unobserve(element);
    element.removeAttribute("data-offscreen");
  };
}

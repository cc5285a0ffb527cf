// Marks elements scrolled out of sight, so the style sheet can stop their animations there.

let observer: IntersectionObserver | null = null;

function shared(): IntersectionObserver | null {
  if (typeof IntersectionObserver === "undefined") return null;
  observer ??= new IntersectionObserver((entries) => {
    for (const entry of entries) {
      const target = entry.target;
      if (!entry.isIntersecting) {
        target.setAttribute("data-offscreen", "");
      } else {
        target.removeAttribute("data-offscreen");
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

// Marks the page's root element while the page is hidden, so the style sheet can stop every animation.

/** Sets `data-page-hidden` on the root element whenever `doc` is hidden and removes it when shown;
 *  answers a function that stops watching. */
export function markHiddenPage(doc: Document): () => void {
  const update = () => {
    if (doc.hidden) doc.documentElement.setAttribute("data-page-hidden", "");
    else doc.documentElement.removeAttribute("data-page-hidden");
  };
  update();
  doc.addEventListener("visibilitychange", update);
  return () => doc.removeEventListener("visibilitychange", update);
}

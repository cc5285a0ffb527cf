// Keeps the web view from opening a file dropped anywhere on the page in place of the page.

/**
 * Cancels the default of every drag-over and drop on the window, so a dropped file never replaces
 * the page; drop zones still receive their own drop events. Answers a function that undoes it.
 */
export function preventPageFileDrops(target: Window): () => void {
  const cancel = (event: Event) => event.preventDefault();
  target.addEventListener("dragover", cancel);
  target.addEventListener("drop", cancel);
  return () => {
    target.removeEventListener("dragover", cancel);
    target.removeEventListener("drop", cancel);
  };
}

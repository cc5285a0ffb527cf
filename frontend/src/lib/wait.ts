// A pause on the page's timer, for the scans' fixed delays.

/** Resolves after `ms` milliseconds; never rejects. */
export function wait(ms: number): Promise<void> {
  return new Promise((resolve) => setTimeout(resolve, ms));
}

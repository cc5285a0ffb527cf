// How the screens write counts.

/**
 * The count with its thousands grouped by commas ("151,798,175"). Fixed to English, as every text
 * of the screens is: the web view's own locale may group nothing (its POSIX locale does not).
 */
export function groupThousands(count: number): string {
  return count.toLocaleString("en-US");
}

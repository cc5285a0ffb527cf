// The nixie counter's digits and its typed-number reading.

export const NIXIE_TUBES = 6;

/** The six characters the tubes show: negatives as 0, left-filled with "0", the last six kept. */
export function nixieDigits(value: number): string[] {
  const text = String(value < 0 ? 0 : value).padStart(NIXIE_TUBES, "0");
  return [...text.slice(-NIXIE_TUBES)];
}

/**
 * Reads a whole number in base 10 from the start of the text (an optional sign, then digits up
 * to the first other character). Answers null when there are no digits there.
 */
export function parseLeadingWholeNumber(text: string): number | null {
  const match = /^\s*([+-]?\d+)/.exec(text);
  return match?.[1] === undefined ? null : Number.parseInt(match[1], 10);
}

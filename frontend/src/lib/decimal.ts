// Lenient reading of a typed decimal number, as the scan fields take it.

const LEADING_DECIMAL = /^\s*[+-]?(?:\d+(?:\.\d*)?|\.\d+)(?:[eE][+-]?\d+)?/;

/**
 * Reads the longest leading part of the text that forms a decimal number, after leading blanks
 * ("12abc" gives 12, "1e5" gives 100000). Answers null when no number starts the text or when it
 * does not fit a finite 64-bit float.
 */
export function parseLeadingDecimal(text: string): number | null {
  const match = LEADING_DECIMAL.exec(text);
  if (!match) return null;
  const value = Number(match[0].trim());
  return Number.isFinite(value) ? value : null;
}

/** Digits in groups of three after the first, separated by commas, as games show large numbers. */
const GROUPED_INTEGER = /^\s*[+-]?\d{1,3}(?:,\d{3})+\s*$/;

/** What a value field's text gives: a number, nothing typed, or text that is no number. */
export type TypedNumber =
  { kind: "number"; value: number } | { kind: "blank" } | { kind: "not-a-number"; message: string };

export const notANumberText = (text: string) => `"${text}" is not a number.`;

/**
 * Reads a value field's text: an integer written with thousands separators ("95,399",
 * "-1,234,567") is that integer; any other text is read by `readPlain`, the field's own reading.
 * Text holding any other comma is no number, since the field's reading would stop at the comma
 * and take a different number than the one typed; so is text that `readPlain` gives none.
 */
export function readTypedNumber(text: string, readPlain: (text: string) => number | null): TypedNumber {
  if (text.trim() === "") return { kind: "blank" };
  const value = GROUPED_INTEGER.test(text)
    ? Number(text.replace(/[\s,]/g, ""))
    : text.includes(",")
      ? null
      : readPlain(text);
  return value === null ? { kind: "not-a-number", message: notANumberText(text) } : { kind: "number", value };
}

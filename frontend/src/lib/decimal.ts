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

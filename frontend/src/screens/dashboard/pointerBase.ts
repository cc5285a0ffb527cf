// Reading a cheat's `pointer_base` text as an address.

function finiteOrNull(value: number): number | null {
  return Number.isFinite(value) ? value : null;
}

/**
 * The address a switch freezes at: hexadecimal when the text begins with "0x" or "0X", else
 * decimal, from the longest leading run of digits (leading blanks and a sign allowed). Null when
 * there are no digits.
 */
export function switchAddress(pointerBase: string): number | null {
  const hex = pointerBase.startsWith("0x") || pointerBase.startsWith("0X");
  return finiteOrNull(Number.parseInt(pointerBase, hex ? 16 : 10));
}

/**
 * The address a counter writes at: always hexadecimal (a leading "0x" or "0X" allowed), from the
 * longest leading run of hexadecimal digits. Null when there are none.
 */
export function counterAddress(pointerBase: string): number | null {
  return finiteOrNull(Number.parseInt(pointerBase, 16));
}

// How the screens write a memory address.

/** The address in upper-case hexadecimal without leading zeros or prefix (0 gives "0"). */
export function upperHex(address: number): string {
  return address.toString(16).toUpperCase();
}

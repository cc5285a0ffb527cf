// A value field's text and the message shown under it when what was typed is no number.
import { useCallback, useState } from "react";
import { readTypedNumber, type TypedNumber } from "../lib/decimal";

export interface NumberField {
  text: string;
  /** Sets the text and takes the message away; the same function for the field's life. */
  setText: (text: string) => void;
  /** The message under the field, or null. */
  error: string | null;
  /** The number the text gives, or null (nothing typed, or no number). */
  number: number | null;
  /** Reads the text for an action that needs its number; when it is no number, the message shows. */
  check: () => TypedNumber;
}

export function useNumberField(initial: string, readPlain: (text: string) => number | null): NumberField {
  const [text, setTextState] = useState(initial);
  const [error, setError] = useState<string | null>(null);
  const setText = useCallback((next: string) => {
    setTextState(next);
    setError(null);
  }, []);
  const typed = readTypedNumber(text, readPlain);
  const check = () => {
    if (typed.kind === "not-a-number") setError(typed.message);
    return typed;
  };
  return { text, setText, error, number: typed.kind === "number" ? typed.value : null, check };
}

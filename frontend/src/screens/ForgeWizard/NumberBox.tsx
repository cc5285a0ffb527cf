// The boxed number field of the wizard's first two steps, with the button that acts on it.
import { useId, type ReactNode } from "react";
import { FieldMessage } from "../../components/FieldMessage";
import { BOX, BOX_LABEL, NUMBER_FIELD } from "./styles";

interface Props {
  label: string;
  /** A line between the label and the field; none when absent. */
  hint?: string;
  placeholder: string;
  value: string;
  onValue: (text: string) => void;
  /** The message under the field, or null. */
  error: string | null;
  /** The button beside the field. */
  children: ReactNode;
}

export function NumberBox({ label, hint, placeholder, value, onValue, error, children }: Props) {
  const fieldId = useId();
  return (
    <div className={BOX}>
      <label htmlFor={fieldId} className={BOX_LABEL}>
        {label}
      </label>
      {hint !== undefined ? <p className="mb-3 text-xs text-steampunk-textMuted">{hint}</p> : null}
      <div className="flex flex-wrap gap-3">
        <input
          id={fieldId}
          type="text"
          inputMode="decimal"
          placeholder={placeholder}
          value={value}
          onChange={(event) => onValue(event.target.value)}
          className={NUMBER_FIELD}
        />
        {children}
      </div>
      <FieldMessage message={error} />
    </div>
  );
}

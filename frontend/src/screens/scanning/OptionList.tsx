// A themed choice list of fixed options, answering the chosen option's value.
import { ChoiceList } from "../../components/ChoiceList";

export interface Option<V extends string> {
  value: V;
  label: string;
}

interface Props<V extends string> {
  id: string;
  value: V;
  options: readonly Option<V>[];
  onChange: (value: V) => void;
  className?: string;
}

export function OptionList<V extends string>({ id, value, options, onChange, className }: Props<V>) {
  return (
    <ChoiceList
      id={id}
      value={value}
      // The list offers only `options`, so the chosen value is one of theirs.
      onChange={(event) => onChange(event.target.value as V)}
      className={className}
    >
      {options.map((option) => (
        <option key={option.value} value={option.value}>
          {option.label}
        </option>
      ))}
    </ChoiceList>
  );
}

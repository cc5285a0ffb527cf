// A search field with its icon and, while it holds text, a button that empties it.
import { Icon } from "./Icon";

interface Props {
  value: string;
  onChange: (text: string) => void;
  /** The field's accessible name. */
  label: string;
  placeholder: string;
  /** "large" for a screen's main search, "small" for a column's. */
  size: "small" | "large";
  autoFocus?: boolean;
}

const LOOKS = {
  small: {
    frame: "gap-2 rounded-md border-steampunk-border px-2.5 py-1.5",
    icon: 14,
    clearIcon: 14,
    iconColor: "text-steampunk-textMuted",
    placeholder: "placeholder:text-steampunk-textMuted/70",
  },
  large: {
    frame: "gap-3 rounded-lg border-steampunk-brassDark px-4 py-2.5",
    icon: 18,
    clearIcon: 16,
    iconColor: "text-steampunk-brass",
    placeholder: "placeholder:text-steampunk-textMuted/60",
  },
};

export function SearchBox({ value, onChange, label, placeholder, size, autoFocus }: Props) {
  const look = LOOKS[size];
  return (
    <div
      className={`flex items-center border bg-steampunk-darkest shadow-inner transition-colors focus-within:border-steampunk-brass ${look.frame}`}
    >
      <Icon name="search" size={look.icon} className={`shrink-0 ${look.iconColor}`} />
      <input
        type="text"
        autoFocus={autoFocus}
        aria-label={label}
        placeholder={placeholder}
        value={value}
        onChange={(event) => onChange(event.target.value)}
        className={`min-w-0 flex-1 bg-transparent text-sm text-steampunk-parchment outline-none ${look.placeholder}`}
      />
      {value !== "" ? (
        <button
          type="button"
          aria-label="Clear search"
          onClick={() => onChange("")}
          className="shrink-0 rounded p-0.5 text-steampunk-textMuted transition-colors hover:text-steampunk-parchment"
        >
          <Icon name="x" size={look.clearIcon} />
        </button>
      ) : null}
    </div>
  );
}

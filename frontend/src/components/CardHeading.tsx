// A cheat card's label with its hot-key badge and the description under them.

interface Props {
  label: string;
  description?: string | null;
  hotkey?: string | null;
  /** Further classes of the label, such as its colour under the pointer. */
  labelClassName?: string;
}

export function CardHeading({ label, description, hotkey, labelClassName = "" }: Props) {
  return (
    <div className="min-w-0 flex-1 text-left">
      <div className="flex flex-wrap items-center gap-2">
        <span
          className={`font-display text-base font-bold text-steampunk-parchment transition-colors ${labelClassName}`}
        >
          {label}
        </span>
        {hotkey ? (
          <span className="rounded border border-steampunk-brassDark/50 bg-steampunk-darkest px-1.5 py-0.5 font-mono text-xs font-semibold text-steampunk-amber">
            {hotkey}
          </span>
        ) : null}
      </div>
      {description ? (
        <p className="mt-1 line-clamp-2 text-xs text-steampunk-textMuted">{description}</p>
      ) : null}
    </div>
  );
}

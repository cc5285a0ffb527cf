// One outline icon of the set, drawn in the current text colour and hidden from screen readers.
import { ICONS, type IconName } from "./iconSet";

interface Props {
  name: IconName;
  /** Width and height in pixels. */
  size?: number;
  className?: string;
}

export function Icon({ name, size = 24, className }: Props) {
  const Glyph = ICONS[name];
  return (
    <Glyph
      size={size}
      className={className}
      fill="none"
      stroke="currentColor"
      strokeWidth={2}
      strokeLinecap="round"
      strokeLinejoin="round"
      aria-hidden="true"
      focusable="false"
      data-icon={name}
    />
  );
}

// A bouncing message with its icon and a button that hides it at once: the dashboard's toast and
// the root's notice share it, each with its own place, role and colours.
import { Icon } from "./Icon";
import type { IconName } from "./iconSet";

export interface MessageLook {
  icon: IconName;
  frame: string;
  iconColor: string;
}

/** The look of a warning, the same in the dashboard's toast and the root's notice. */
export const WARN_LOOK: MessageLook = {
  icon: "circle-alert",
  frame: "border-steampunk-amber text-steampunk-gold",
  iconColor: "text-steampunk-amber",
};

interface Props {
  role: "status" | "alert";
  /** The message's type, as `data-toast`. */
  kind: string;
  /** Position, layer and width classes. */
  place: string;
  look: MessageLook;
  text: string;
  onHide: () => void;
}

export function MessageBanner({ role, kind, place, look, text, onHide }: Props) {
  return (
    <div
      role={role}
      data-toast={kind}
      className={`absolute ${place} flex animate-bounce items-center gap-3 rounded-lg border-2 bg-steampunk-dark/95 px-4 py-3 shadow-[0_8px_24px_#000000b3] ${look.frame}`}
    >
      <Icon name={look.icon} size={18} className={`shrink-0 ${look.iconColor}`} />
      <span className="text-sm font-semibold">{text}</span>
      <button
        type="button"
        aria-label="Hide message"
        onClick={onHide}
        className="shrink-0 rounded p-0.5 text-steampunk-textMuted transition-colors hover:text-steampunk-parchment"
      >
        <Icon name="x" size={14} />
      </button>
    </div>
  );
}

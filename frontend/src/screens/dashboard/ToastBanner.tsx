// The dashboard's toast at the top right, bouncing, with its button that hides it at once.
import { Icon } from "../../components/Icon";
import type { IconName } from "../../components/iconSet";
import type { Toast, ToastType } from "./toast";

interface Props {
  toast: Toast;
  onHide: () => void;
}

const LOOKS: Record<ToastType, { icon: IconName; frame: string; iconColor: string }> = {
  success: {
    icon: "circle-check",
    frame: "border-steampunk-aether text-steampunk-parchment",
    iconColor: "text-steampunk-aether",
  },
  warn: {
    icon: "circle-alert",
    frame: "border-steampunk-amber text-steampunk-gold",
    iconColor: "text-steampunk-amber",
  },
  info: {
    icon: "circle-alert",
    frame: "border-steampunk-brass text-steampunk-parchment",
    iconColor: "text-steampunk-brassLight",
  },
};

export function ToastBanner({ toast, onHide }: Props) {
  const look = LOOKS[toast.type];
  return (
    <div
      role="status"
      data-toast={toast.type}
      className={`absolute top-4 right-4 z-30 flex max-w-md animate-bounce items-center gap-3 rounded-lg border-2 bg-steampunk-dark/95 px-4 py-3 shadow-[0_8px_24px_#000000b3] ${look.frame}`}
    >
      <Icon name={look.icon} size={18} className={`shrink-0 ${look.iconColor}`} />
      <span className="text-sm font-semibold">{toast.text}</span>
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

// The dashboard's toast at the top right, bouncing, with its button that hides it at once.
import { Icon } from "../../components/Icon";
import type { Toast } from "./toast";

interface Props {
  toast: Toast;
  onHide: () => void;
}

export function ToastBanner({ toast, onHide }: Props) {
  const isSuccess = toast.type === "success";
  return (
    <div
      role="status"
      data-toast={toast.type}
      className={`absolute top-4 right-4 z-30 flex max-w-md animate-bounce items-center gap-3 rounded-lg border-2 bg-steampunk-dark/95 px-4 py-3 shadow-[0_8px_24px_#000000b3] ${
        isSuccess
          ? "border-steampunk-aether text-steampunk-parchment"
          : "border-steampunk-amber text-steampunk-gold"
      }`}
    >
      <Icon
        name={isSuccess ? "circle-check" : "circle-alert"}
        size={18}
        className={`shrink-0 ${isSuccess ? "text-steampunk-aether" : "text-steampunk-amber"}`}
      />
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

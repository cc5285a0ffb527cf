// The root's own message about the library or the selected game, above every screen.
import { Icon } from "./Icon";

export interface Notice {
  type: "warn" | "error";
  text: string;
}

interface Props {
  notice: Notice;
  onHide: () => void;
}

export function RootNotice({ notice, onHide }: Props) {
  const isError = notice.type === "error";
  return (
    <div
      role="alert"
      data-toast={notice.type}
      className={`absolute top-4 left-1/2 z-40 flex max-w-xl -translate-x-1/2 animate-bounce items-center gap-3 rounded-lg border-2 bg-steampunk-dark/95 px-4 py-3 shadow-[0_8px_24px_#000000b3] ${
        isError ? "border-red-500 text-steampunk-parchment" : "border-steampunk-amber text-steampunk-gold"
      }`}
    >
      <Icon
        name="circle-alert"
        size={18}
        className={`shrink-0 ${isError ? "text-red-400" : "text-steampunk-amber"}`}
      />
      <span className="text-sm font-semibold">{notice.text}</span>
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

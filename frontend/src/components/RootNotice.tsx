// The root's own message about the library or the selected game, above every screen.
import { MessageBanner, WARN_LOOK, type MessageLook } from "./MessageBanner";

export interface Notice {
  type: "warn" | "error";
  text: string;
}

interface Props {
  notice: Notice;
  onHide: () => void;
}

const LOOKS: Record<Notice["type"], MessageLook> = {
  warn: WARN_LOOK,
  error: {
    icon: "circle-alert",
    frame: "border-red-500 text-steampunk-parchment",
    iconColor: "text-red-400",
  },
};

export function RootNotice({ notice, onHide }: Props) {
  return (
    <MessageBanner
      role="alert"
      kind={notice.type}
      place="top-4 left-1/2 z-40 max-w-xl -translate-x-1/2"
      look={LOOKS[notice.type]}
      text={notice.text}
      onHide={onHide}
    />
  );
}

// The dashboard's toast at the top right, bouncing, with its button that hides it at once.
import { MessageBanner, WARN_LOOK, type MessageLook } from "../../components/MessageBanner";
import type { Toast, ToastType } from "./toast";

interface Props {
  toast: Toast;
  onHide: () => void;
}

const LOOKS: Record<ToastType, MessageLook> = {
  success: {
    icon: "circle-check",
    frame: "border-steampunk-aether text-steampunk-parchment",
    iconColor: "text-steampunk-aether",
  },
  warn: WARN_LOOK,
  info: {
    icon: "circle-alert",
    frame: "border-steampunk-brass text-steampunk-parchment",
    iconColor: "text-steampunk-brassLight",
  },
};

export function ToastBanner({ toast, onHide }: Props) {
  return (
    <MessageBanner
      role="status"
      kind={toast.type}
      place="top-4 right-4 z-30 max-w-md"
      look={LOOKS[toast.type]}
      text={toast.text}
      onHide={onHide}
    />
  );
}

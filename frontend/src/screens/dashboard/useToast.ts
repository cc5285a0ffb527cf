// The one toast of the dashboard: a new one replaces the shown one, each hides itself after 4,500 ms.
import { useCallback, useEffect, useRef, useState } from "react";
import type { Toast } from "./toast";

export const TOAST_MS = 4500;

export interface ToastControl<T extends { text: string } = Toast> {
  toast: T | null;
  showToast: (toast: T) => void;
  hideToast: () => void;
}

/**
 * Holds the shown toast. 4,500 ms after a toast is shown it is hidden if the toast shown then has
 * the same text, so a different toast shown in between keeps its own 4,500 ms.
 */
export function useToast<T extends { text: string } = Toast>(): ToastControl<T> {
  const [toast, setToast] = useState<T | null>(null);
  const timers = useRef(new Set<ReturnType<typeof setTimeout>>());

  useEffect(() => {
    const pending = timers.current;
    return () => {
      for (const timer of pending) clearTimeout(timer);
      pending.clear();
    };
  }, []);

  const showToast = useCallback((shown: T) => {
    setToast(shown);
    const timer = setTimeout(() => {
      timers.current.delete(timer);
      setToast((current) => (current?.text === shown.text ? null : current));
    }, TOAST_MS);
    timers.current.add(timer);
  }, []);

  const hideToast = useCallback(() => setToast(null), []);

  return { toast, showToast, hideToast };
}

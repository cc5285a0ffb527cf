// Runs the process refresh at once and every 5 seconds, starting over whenever `restartKey` changes.
import { useEffect, useRef } from "react";

export const PROCESS_POLL_MS = 5000;

/** Calls the latest `refresh` now and every 5,000 ms; a new `restartKey` restarts the timer and refreshes at once. */
export function useProcessPoll(refresh: () => void, restartKey: unknown): void {
  const latest = useRef(refresh);
  useEffect(() => {
    latest.current = refresh;
  });
  useEffect(() => {
    latest.current();
    const timer = setInterval(() => latest.current(), PROCESS_POLL_MS);
    return () => clearInterval(timer);
  }, [restartKey]);
}

// The scan procedure that the workshop and the forge wizard share: hiss, bar, fixed pause, command.
import { useCallback, useRef, useState } from "react";
import { flushSync } from "react-dom";
import { errorText } from "../../api/invokeCommand";
import { useMountedRef } from "../../hooks/useMountedRef";
import { wait } from "../../lib/wait";
import { SoundEngine } from "../../sound/soundEngine";

export interface ScanSteps<T> {
  /** Percentage the bar shows as the scan starts. */
  start: number;
  /** The fixed pause before the command goes out. */
  delayMs: number;
  /** Percentage the bar is raised to as the command goes out. */
  raised: number;
  send: () => Promise<T>;
  /**
   * Takes the answer in, with the bar at 100 % and hidden; the scan stays busy until it settles.
   * What it sets before its first await is drawn together with the bar's end before `run` goes on.
   */
  onAnswer: (answer: T) => void | Promise<void>;
}

export interface ScanRun {
  scanning: boolean;
  progress: number;
  /** True from a scan's start until its answer is taken in, so a second press starts nothing. */
  isBusy: () => boolean;
  /**
   * Runs one scan; does nothing while another is busy. Never rejects: a failed command shows the
   * alert "Scan failed: {error}" and hides the bar, leaving what the screen holds as it was. The
   * command still goes out when the screen was left meanwhile; its answer is then dropped.
   */
  run: <T>(steps: ScanSteps<T>) => Promise<void>;
}

export function useScanRun(): ScanRun {
  const [scanning, setScanning] = useState(false);
  const [progress, setProgress] = useState(0);
  const mounted = useMountedRef();
  // Guards against a second press landing before the disabled buttons are drawn.
  const busy = useRef(false);

  const run = useCallback(
    async <T>({ start, delayMs, raised, send, onAnswer }: ScanSteps<T>) => {
      if (busy.current) return;
      busy.current = true;
      try {
        SoundEngine.playSteamHiss();
        setScanning(true);
        setProgress(start);
        await wait(delayMs);
        if (mounted.current) setProgress(raised);
        let answer: T;
        try {
          answer = await send();
        } catch (error) {
          if (mounted.current) {
            window.alert(`Scan failed: ${errorText(error)}`);
            setScanning(false);
          }
          return;
        }
        if (!mounted.current) return;
        // Drawn in this task: left to React's scheduler, the drawing would wait behind the web
        // view's next frame (a repaint of the running bar), which takes longer than the drawing.
        let settled: void | Promise<void> = undefined;
        flushSync(() => {
          setProgress(100);
          setScanning(false);
          settled = onAnswer(answer);
        });
        await settled;
      } finally {
        busy.current = false;
      }
    },
    [mounted],
  );

  const isBusy = useCallback(() => busy.current, []);

  return { scanning, progress, isBusy, run };
}

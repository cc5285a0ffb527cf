// Tells an answer that arrives late whether its screen is still shown.
import { useEffect, useRef, type RefObject } from "react";

/** A ref that is true while the component is mounted and false once it is removed. */
export function useMountedRef(): RefObject<boolean> {
  const mounted = useRef(false);
  useEffect(() => {
    mounted.current = true;
    return () => {
      mounted.current = false;
    };
  }, []);
  return mounted;
}

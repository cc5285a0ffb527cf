// The bridge module: hands a command to the bridge object on the window (shellBridge.ts), unchanged.
/**
 * Sends one command through the shell and returns the bridge's promise as it is: it resolves with
 * the parsed JSON answer and rejects with the core's bare error text. Without a bridge object the
 * returned promise rejects with a TypeError.
 */
export function invoke(cmd: string, args: unknown = {}, options?: unknown): Promise<unknown> {
  const bridge = window.__PISTONVEIL__;
  if (!bridge) return Promise.reject(new TypeError("the shell's bridge object is missing"));
  return bridge.invoke(cmd, args, options);
}

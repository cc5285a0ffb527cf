// The one road from the front end to the core: the shell's bridge inside the shell, else the simulator.
import type { CommandAnswer, CommandArgList, CommandName } from "./commands";
import { installShellBridge } from "../bridge/shellBridge";
import { Simulator } from "./simulator";

type BridgeModule = typeof import("../bridge/core");

/** True when the page runs inside the shell: the shell's channel is there, and the bridge object
 * over it is defined before any command is sent. */
export const isShellHosted = typeof window !== "undefined" && installShellBridge(window);

let bridgeModule: Promise<BridgeModule> | undefined;

function loadBridge(): Promise<BridgeModule> {
  // A failed load is not kept, so the next command tries again.
  bridgeModule ??= import("../bridge/core").catch((error: unknown) => {
    bridgeModule = undefined;
    throw error;
  });
  return bridgeModule;
}

/** The bare text of a failure: the core rejects with a string, the web view may wrap it in an Error. */
export function errorText(error: unknown): string {
  if (typeof error === "string") return error;
  if (error instanceof Error) return error.message;
  return String(error);
}

/**
 * Sends one command. Outside the shell it resolves with the simulator's answer. Inside the shell
 * it resolves with the core's answer (null included); when the bridge cannot be loaded or the core
 * answers with an error, it writes a console warning naming the command and rejects with an Error
 * whose message is the core's bare error text. A simulated answer is never given in the shell,
 * because it would report a failed write or scan as a success.
 */
export async function invokeCommand<C extends CommandName>(
  cmd: C,
  ...args: CommandArgList<C>
): Promise<CommandAnswer<C>> {
  if (!isShellHosted) return Simulator(cmd, args[0]);
  try {
    const bridge = await loadBridge();
    const answer = args.length === 0 ? await bridge.invoke(cmd) : await bridge.invoke(cmd, args[0]);
    return answer as CommandAnswer<C>;
  } catch (error) {
    const text = errorText(error);
    console.warn(`Pistonveil: command ${cmd} failed: ${text}`);
    throw new Error(text, { cause: error });
  }
}

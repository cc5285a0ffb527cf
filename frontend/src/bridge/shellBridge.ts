// The page's half of the bridge to the core: writes each command as the message the core reads,
// sends it through the web view's channel and parses the answer. It defines the bridge object
// window.__PISTONVEIL__ that the bridge module (core.ts) calls; the core's half is the shell's
// message handler "pistonveil" (src/shell/bridge.cpp).

/** The web view's message channel to the core: it resolves with the answer's JSON text and
 * rejects with the core's error text (or an Error carrying it). */
export interface Channel {
  postMessage(message: string): Promise<unknown>;
}

/** The bridge object on window.__PISTONVEIL__. */
export interface ShellBridge {
  invoke(cmd: string, args?: unknown, options?: unknown): Promise<unknown>;
}

declare global {
  interface Window {
    __PISTONVEIL__?: ShellBridge;
  }
}

/** The core's refusal of a list it does not keep under the number the page named (the same text
 * as kept_matches_missing in src/shell/ipc.hpp). */
export const KEPT_MATCHES_MISSING = "kept match list not found";

// Commands whose answers' match lists the core keeps under the number the page gives.
const SCAN_COMMANDS = new Set([
  "first_scan_cmd",
  "next_scan_cmd",
  "wizard_first_scan_cmd",
  "wizard_next_scan_cmd",
]);

// The fields of a match that the core reads.
const MATCH_FIELDS = ["address", "prev_value", "current_value", "data_type"] as const;

/** A match list the core keeps: its number, and its fields as they were answered. */
interface KeptList {
  id: number;
  fields: unknown[];
}

function fieldsOf(list: unknown[]): unknown[] {
  const fields: unknown[] = [];
  for (const match of list) {
    const record = (typeof match === "object" && match !== null ? match : {}) as Record<string, unknown>;
    for (const key of MATCH_FIELDS) fields.push(record[key]);
  }
  return fields;
}

/** Whether `list` still holds exactly the values it was answered with. */
function isUnchanged(list: unknown[], kept: KeptList): boolean {
  if (list.length * MATCH_FIELDS.length !== kept.fields.length) return false;
  const now = fieldsOf(list);
  return now.every((value, i) => value === kept.fields[i]);
}

function asBytes(value: unknown): Uint8Array | null {
  if (value instanceof ArrayBuffer) return new Uint8Array(value);
  if (ArrayBuffer.isView(value)) return new Uint8Array(value.buffer, value.byteOffset, value.byteLength);
  return null;
}

function messageOf(error: unknown): string {
  return error instanceof Error ? error.message : String(error);
}

/** The match list of a scan's answer: the answer itself or its `matches`. */
function listOf(answer: unknown): unknown[] | null {
  if (Array.isArray(answer)) return answer;
  if (answer === null || typeof answer !== "object") return null;
  const matches = (answer as { matches?: unknown }).matches;
  return Array.isArray(matches) ? matches : null;
}

function currentMatchesOf(args: unknown): unknown {
  return args !== null && typeof args === "object"
    ? (args as { currentMatches?: unknown }).currentMatches
    : undefined;
}

/**
 * The message of one command: its bytes, or its arguments, with the number to keep the answer's
 * list under and, in place of `currentMatches`, the number of the kept list it names.
 */
function messageText(
  name: string,
  args: unknown,
  bytes: Uint8Array | null,
  keepAs: number | undefined,
  keptId: number | undefined,
): string {
  try {
    if (bytes) return JSON.stringify({ cmd: name, bytes: Array.from(bytes) });
    if (keptId === undefined) return JSON.stringify({ cmd: name, args, keepMatchesAs: keepAs });
    const rest = { ...(args as object), currentMatches: undefined };
    return JSON.stringify({ cmd: name, args: rest, keepMatchesAs: keepAs, currentMatchesKept: keptId });
  } catch (error) {
    throw messageOf(error);
  }
}

/**
 * Makes the bridge of one page load. The core keeps the match list of each scan answer under a
 * number this page gives (the core forgets every number when a page loads); a next scan whose
 * `currentMatches` is a list answered here, unchanged since, names that number instead of copying
 * the list through the channel again. A list the core no longer keeps is refused and sent in full.
 * `invoke` rejects with the core's bare error text, or the text of what failed before sending.
 */
export function createShellBridge(channel: Channel): ShellBridge {
  const keptLists = new WeakMap<object, KeptList>();
  let lastId = 0;

  async function post(message: string): Promise<unknown> {
    try {
      return await channel.postMessage(message);
    } catch (error) {
      throw messageOf(error);
    }
  }

  // The number the core keeps `list` under, while the list holds what was answered; a list
  // changed in place since is no longer the list the core keeps, and is forgotten.
  function keptIdOf(list: unknown): number | undefined {
    const kept = Array.isArray(list) ? keptLists.get(list) : undefined;
    if (!kept) return undefined;
    if (isUnchanged(list as unknown[], kept)) return kept.id;
    keptLists.delete(list as object);
    return undefined;
  }

  async function invoke(cmd: string, args: unknown = {}, _options?: unknown): Promise<unknown> {
    const name = String(cmd);
    let bytes: Uint8Array | null;
    let keepAs: number | undefined;
    let keptId: number | undefined;
    try {
      bytes = asBytes(args);
      if (!bytes) {
        keepAs = SCAN_COMMANDS.has(name) ? ++lastId : undefined;
        keptId = keptIdOf(currentMatchesOf(args));
      }
    } catch (error) {
      throw messageOf(error);
    }
    let answer: unknown;
    try {
      answer = await post(messageText(name, args, bytes, keepAs, keptId));
    } catch (error) {
      if (keptId === undefined || error !== KEPT_MATCHES_MISSING) throw error;
      keptLists.delete(currentMatchesOf(args) as object);
      answer = await post(messageText(name, args, bytes, keepAs, undefined));
    }
    const value: unknown = JSON.parse(answer as string);
    const list = keepAs === undefined ? null : listOf(value);
    if (list !== null && keepAs !== undefined) keptLists.set(list, { id: keepAs, fields: fieldsOf(list) });
    return value;
  }

  return { invoke };
}

interface ShellWindow {
  webkit?: { messageHandlers?: { pistonveil?: Channel } };
}

/**
 * Defines window.__PISTONVEIL__ over the shell's channel when the page runs inside the shell, in
 * the window's top frame only (one page load, one set of numbers), and answers whether the bridge
 * object is there. Outside the shell it defines nothing.
 */
export function installShellBridge(target: Window): boolean {
  if (target.__PISTONVEIL__) return true;
  const channel = (target as unknown as ShellWindow).webkit?.messageHandlers?.pistonveil;
  if (!channel || target.top !== target) return false;
  Object.defineProperty(target, "__PISTONVEIL__", {
    value: Object.freeze(createShellBridge(channel)),
    enumerable: false,
    configurable: false,
    writable: false,
  });
  return true;
}

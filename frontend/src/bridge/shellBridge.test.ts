import { describe, expect, it } from "vitest";
import { type Channel, createShellBridge, installShellBridge, KEPT_MATCHES_MISSING } from "./shellBridge";

interface Message {
  cmd: string;
  args?: Record<string, unknown>;
  bytes?: number[];
  keepMatchesAs?: number;
  currentMatchesKept?: number;
}

const match = (address: number, value: number) => ({
  address,
  prev_value: value,
  current_value: value,
  data_type: "Double",
});

/**
 * The core as the channel shows it: it keeps each scan answer's list under the page's number
 * (forgetting the number first), refuses a number it does not keep, and forgets every number when
 * a page loads. A first scan finds one match at 16 times its target; a next scan answers the list
 * it narrows, so a test sees which list that was; a target of -1 fails the scan.
 */
class FakeCore implements Channel {
  texts: string[] = [];
  private kept = new Map<number, unknown[]>();

  get messages(): Message[] {
    return this.texts.map((text) => JSON.parse(text) as Message);
  }

  async postMessage(text: string): Promise<unknown> {
    this.texts.push(text);
    const message = JSON.parse(text) as Message;
    if (message.keepMatchesAs !== undefined) this.kept.delete(message.keepMatchesAs);
    let args = message.args ?? {};
    if (message.currentMatchesKept !== undefined) {
      const list = this.kept.get(message.currentMatchesKept);
      if (!list) throw new Error(KEPT_MATCHES_MISSING);
      args = { ...args, currentMatches: list };
    }
    if (args.targetValue === -1) throw "Cannot read the memory of process 7";
    const matches =
      message.cmd === "first_scan_cmd"
        ? [match(16 * (args.targetValue as number), args.targetValue as number)]
        : args.currentMatches;
    if (message.keepMatchesAs !== undefined && Array.isArray(matches))
      this.kept.set(message.keepMatchesAs, structuredClone(matches));
    return JSON.stringify(message.cmd === "list_frozen_cmd" ? [] : { matches, total_scanned_bytes: 0 });
  }

  forget(id: number) {
    this.kept.delete(id);
  }

  load() {
    this.kept.clear();
  }
}

interface ScanAnswer {
  matches: ReturnType<typeof match>[];
}

const first = (bridge: ReturnType<typeof createShellBridge>, targetValue: number) =>
  bridge.invoke("first_scan_cmd", { pid: 7, targetValue, dataType: "Double" }) as Promise<ScanAnswer>;
const next = (bridge: ReturnType<typeof createShellBridge>, currentMatches: unknown) =>
  bridge.invoke("next_scan_cmd", {
    pid: 7,
    currentMatches,
    conditionType: "unchanged",
  }) as Promise<ScanAnswer>;

describe("the page's bridge", () => {
  it("numbers every scan of the page and names a list it was answered instead of sending it", async () => {
    const core = new FakeCore();
    const bridge = createShellBridge(core);
    const answer = await first(bridge, 5);
    await bridge.invoke("list_frozen_cmd");
    const narrowed = await next(bridge, answer.matches);
    await bridge.invoke("wizard_first_scan_cmd", { pid: 7, targetValue: 3 });
    expect(narrowed.matches).toEqual([match(80, 5)]);
    expect(core.texts).toEqual([
      '{"cmd":"first_scan_cmd","args":{"pid":7,"targetValue":5,"dataType":"Double"},"keepMatchesAs":1}',
      '{"cmd":"list_frozen_cmd","args":{}}',
      '{"cmd":"next_scan_cmd","args":{"pid":7,"conditionType":"unchanged"},"keepMatchesAs":2,"currentMatchesKept":1}',
      '{"cmd":"wizard_first_scan_cmd","args":{"pid":7,"targetValue":3},"keepMatchesAs":3}',
    ]);
  });

  it("sends a list the core refuses in full, and from then on sends it in full at once", async () => {
    const core = new FakeCore();
    const bridge = createShellBridge(core);
    const answer = await first(bridge, 5);
    core.forget(1);
    expect((await next(bridge, answer.matches)).matches).toEqual([match(80, 5)]);
    await next(bridge, answer.matches);
    const sent = core.messages.slice(1).map((m) => [m.currentMatchesKept, m.args?.currentMatches]);
    expect(sent).toEqual([
      [1, undefined],
      [undefined, [match(80, 5)]],
      [undefined, [match(80, 5)]],
    ]);
  });

  it("passes on every other refusal of the core as its bare text", async () => {
    const core = new FakeCore();
    const bridge = createShellBridge(core);
    const answer = await first(bridge, 5);
    core.postMessage = () => Promise.reject(new Error("Command next_scan_cmd not found"));
    await expect(next(bridge, answer.matches)).rejects.toBe("Command next_scan_cmd not found");
  });

  it("names no list that is not the one the core answered", async () => {
    // (what the page does with its list before the next scan)
    const cases: [string, (list: ReturnType<typeof match>[]) => unknown][] = [
      ["sends a copy", (list) => list.map((m) => ({ ...m }))],
      [
        "changes a value in place",
        (list) => {
          list[0]!.prev_value = 6;
          return list;
        },
      ],
      [
        "adds a match",
        (list) => {
          list.push(match(32, 2));
          return list;
        },
      ],
      [
        "removes a match",
        (list) => {
          list.pop();
          return list;
        },
      ],
    ];
    for (const [what, change] of cases) {
      const core = new FakeCore();
      const bridge = createShellBridge(core);
      const answer = await first(bridge, 5);
      const held = change(answer.matches);
      const narrowed = await next(bridge, held);
      expect(narrowed.matches, what).toEqual(JSON.parse(JSON.stringify(held)));
      expect(core.messages[1]?.currentMatchesKept, what).toBeUndefined();
    }
  });

  it("keeps no number for a scan that failed or a list no scan answered", async () => {
    const core = new FakeCore();
    const bridge = createShellBridge(core);
    await expect(first(bridge, -1)).rejects.toBe("Cannot read the memory of process 7");
    const made = [match(1, 1)];
    await next(bridge, made);
    const answer = await bridge.invoke("list_frozen_cmd");
    await next(bridge, answer);
    expect(core.messages.map((m) => m.currentMatchesKept)).toEqual([
      undefined,
      undefined,
      undefined,
      undefined,
    ]);
  });

  it("numbers a reloaded page's scans afresh and names only the lists that page was answered", async () => {
    const core = new FakeCore();
    const pageA = createShellBridge(core);
    const listA = (await first(pageA, 5)).matches;
    core.load();
    const pageB = createShellBridge(core);
    const listB = (await first(pageB, 1e305)).matches;
    expect((await next(pageB, listB)).matches).toEqual([match(16 * 1e305, 1e305)]);
    expect((await next(pageB, listA)).matches).toEqual([match(80, 5)]);
    expect(core.messages.map((m) => [m.keepMatchesAs, m.currentMatchesKept])).toEqual([
      [1, undefined],
      [1, undefined],
      [2, 1],
      [3, undefined],
    ]);
  });

  it("sends typed arrays as a bytes payload, never numbered", async () => {
    const core = new FakeCore();
    await createShellBridge(core).invoke("first_scan_cmd", new Uint8Array([1, 2, 255]));
    expect(core.texts).toEqual(['{"cmd":"first_scan_cmd","bytes":[1,2,255]}']);
  });
});

describe("installing the bridge", () => {
  const page = (channel: Channel | undefined, inFrame = false) => {
    const target: Record<string, unknown> = {
      webkit: channel ? { messageHandlers: { pistonveil: channel } } : undefined,
    };
    target.top = inFrame ? {} : target;
    return target as unknown as Window;
  };

  it("defines a fixed bridge object in the shell's top frame only", () => {
    const shell = page(new FakeCore());
    expect(installShellBridge(shell)).toBe(true);
    const bridge = shell.__PISTONVEIL__;
    expect(typeof bridge?.invoke).toBe("function");
    expect(installShellBridge(shell)).toBe(true);
    expect(shell.__PISTONVEIL__).toBe(bridge);
    expect(() => Object.assign(shell, { __PISTONVEIL__: null })).toThrow(TypeError);
    const frame = page(new FakeCore(), true);
    expect(installShellBridge(frame)).toBe(false);
    expect(frame.__PISTONVEIL__).toBeUndefined();
    expect(installShellBridge(page(undefined))).toBe(false);
  });
});

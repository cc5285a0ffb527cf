import { afterEach, describe, expect, it, vi } from "vitest";
import { BuiltInCatalogue } from "../data/builtInCatalogue";
import { CLOUD_BASE_URL } from "./cloudBaseUrl";

type Bridge = (cmd: string, args?: unknown, options?: unknown) => Promise<unknown>;
type Api = (typeof import("./commandApi"))["CommandApi"];

/** Loads the facade afresh, inside the shell when a bridge is given, else in a plain page. */
async function loadFacade(bridge?: Bridge): Promise<Api> {
  if (bridge) window.__PISTONVEIL__ = { invoke: vi.fn(bridge) };
  else delete window.__PISTONVEIL__;
  vi.resetModules();
  return (await import("./commandApi")).CommandApi;
}

function bridgeCalls(): unknown[][] {
  const invoke = window.__PISTONVEIL__?.invoke as ReturnType<typeof vi.fn> | undefined;
  return invoke?.mock.calls ?? [];
}

function stubFetch(answer: () => Promise<Response>) {
  const fetchMock = vi.fn((_input: RequestInfo | URL) => answer());
  vi.stubGlobal("fetch", fetchMock);
  return fetchMock;
}

const json =
  (body: unknown, status = 200) =>
  async () =>
    new Response(JSON.stringify(body), { status });
const coreFails = async () => Promise.reject("Failed to fetch index: timeout");
const index = { version: "1", updated_at: "x", games_count: 1, trainers: [{ id: "t" }] };

afterEach(() => {
  delete window.__PISTONVEIL__;
});

describe("arguments the methods send", () => {
  const matches = [{ address: 1, prev_value: 2, current_value: 2, data_type: "Int32" as const }];
  const record = { address: 4096, original_bytes: [0x8b, 0x05], patch_bytes: [0x90, 0x90], is_enabled: true };
  it.each<[string, (api: Api) => Promise<unknown>, string, unknown]>([
    ["listProcesses", (api) => api.listProcesses(), "list_processes_cmd", {}],
    [
      "writeMemoryInt32 2.5",
      (api) => api.writeMemoryInt32(7, 16, 2.5),
      "write_memory_int32_cmd",
      { pid: 7, address: 16, value: 3 },
    ],
    [
      "writeMemoryInt32 -2.5",
      (api) => api.writeMemoryInt32(7, 16, -2.5),
      "write_memory_int32_cmd",
      { pid: 7, address: 16, value: -2 },
    ],
    [
      "freezeValueInt32",
      (api) => api.freezeValueInt32("c1", 7, 16, 9.5),
      "freeze_value_int32_cmd",
      { id: "c1", pid: 7, address: 16, value: 10 },
    ],
    [
      "freezeValueFloat",
      (api) => api.freezeValueFloat("c1", 7, 16, 2.5),
      "freeze_value_float_cmd",
      { id: "c1", pid: 7, address: 16, value: 2.5 },
    ],
    [
      "generateAoB without a length",
      (api) => api.generateAoB(7, 4096),
      "generate_aob_cmd",
      { pid: 7, address: 4096, size: 16 },
    ],
    [
      "wizardFirstScan",
      (api) => api.wizardFirstScan(7, 100),
      "wizard_first_scan_cmd",
      { pid: 7, targetValue: 100 },
    ],
    [
      "wizardNextScan without a value",
      (api) => api.wizardNextScan(7, matches, "exact"),
      "wizard_next_scan_cmd",
      { pid: 7, currentMatches: matches, conditionType: "exact", exactVal: null },
    ],
    [
      "advancedFirstScan",
      (api) => api.advancedFirstScan(7, 100, "Float"),
      "first_scan_cmd",
      { pid: 7, targetValue: 100, dataType: "Float" },
    ],
    [
      "advancedNextScan without values",
      (api) => api.advancedNextScan(7, matches, "changed"),
      "next_scan_cmd",
      { pid: 7, currentMatches: matches, conditionType: "changed", val1: null, val2: null },
    ],
    [
      "advancedNextScan between",
      (api) => api.advancedNextScan(7, matches, "between", 1, 5),
      "next_scan_cmd",
      { pid: 7, currentMatches: matches, conditionType: "between", val1: 1, val2: 5 },
    ],
    [
      "applyAoBPatch",
      (api) => api.applyAoBPatch(7, "90 ??", "90 90"),
      "apply_aob_patch_cmd",
      { pid: 7, aobPattern: "90 ??", patchHex: "90 90" },
    ],
    ["revertAoBPatch", (api) => api.revertAoBPatch(7, record), "revert_aob_patch_cmd", { pid: 7, record }],
    ["unfreezeValue", (api) => api.unfreezeValue("c1"), "unfreeze_value_cmd", { id: "c1" }],
    [
      "parseCheatEngineXml",
      (api) => api.parseCheatEngineXml("<x/>", "a.CT"),
      "parse_ce_table_cmd",
      { xmlContent: "<x/>", fileName: "a.CT" },
    ],
  ])("%s", async (_, call, cmd, args) => {
    const api = await loadFacade(async () => "core answer");
    await expect(call(api)).resolves.toBe("core answer");
    expect(bridgeCalls()).toEqual([[cmd, args, undefined]]);
  });
});

describe("inside the shell", () => {
  it.each([null, false, [], "text"])("hands the core's answer %j on unchanged", async (answer) => {
    const api = await loadFacade(async () => answer);
    await expect(api.writeMemoryInt32(1, 2, 3)).resolves.toEqual(answer);
  });

  it.each([
    ["a bare error text", "Failed to apply AoB patch", "Failed to apply AoB patch"],
    ["an Error from the web view", new Error("Command nope_cmd not found"), "Command nope_cmd not found"],
  ])("rejects %s with the core's text and warns, without a simulated answer", async (_, rejection, text) => {
    const warn = vi.spyOn(console, "warn").mockImplementation(() => undefined);
    const api = await loadFacade(async () => Promise.reject(rejection));
    await expect(api.applyAoBPatch(1, "90", "90")).rejects.toThrow(new Error(text));
    expect(warn).toHaveBeenCalledOnce();
    expect(String(warn.mock.calls[0]?.[0])).toMatch(new RegExp(`apply_aob_patch_cmd.*failed.*${text}`));
  });

  it("rejects a failed process list instead of answering the simulator's processes", async () => {
    vi.spyOn(console, "warn").mockImplementation(() => undefined);
    const api = await loadFacade(async () => Promise.reject("invalid args"));
    await expect(api.listProcesses()).rejects.toThrow("invalid args");
  });
});

describe("outside the shell", () => {
  it("answers from the simulator without a warning", async () => {
    const warn = vi.spyOn(console, "warn");
    const api = await loadFacade();
    expect((await api.listProcesses()).map((p) => p.pid)).toHaveLength(8);
    await expect(api.generateAoB(1, 99, 4)).resolves.toBe(
      "48 89 5C 24 08 57 48 83 EC ?? 48 8B 05 ?? ?? ?? ??",
    );
    await expect(api.writeMemoryInt32(1, 2, 3)).resolves.toBe(true);
    expect(warn).not.toHaveBeenCalled();
  });
});

describe("fetchCloudIndex", () => {
  const builtInIndex = { trainers: BuiltInCatalogue };
  const notJson = async () => new Response("<html>", { status: 200 });
  const serverError = async () => new Response("{}", { status: 500 });
  const offline = async () => Promise.reject(new TypeError("Failed to fetch"));
  it.each<[string, Bridge | undefined, (() => Promise<Response>) | null, unknown, string | null]>([
    ["takes the core's index with trainers", async () => index, null, index, null],
    [
      "asks the page when the core lists none",
      async () => ({ ...index, trainers: [] }),
      json({ own: 1 }),
      { own: 1 },
      null,
    ],
    ["asks the page when the command fails", coreFails, json([1, 2]), [1, 2], null],
    [
      "falls back to the built-in list on a bad status, telling the core's error",
      coreFails,
      serverError,
      builtInIndex,
      "Failed to fetch index: timeout",
    ],
    [
      "falls back to the built-in list when offline",
      coreFails,
      offline,
      builtInIndex,
      "Failed to fetch index: timeout",
    ],
    [
      "falls back to the built-in list on a body that is not JSON",
      coreFails,
      notJson,
      builtInIndex,
      "Failed to fetch index: timeout",
    ],
    [
      "tells the page's bad status when the core answered an empty index",
      async () => ({ ...index, trainers: [] }),
      serverError,
      builtInIndex,
      "Server returned HTTP 500",
    ],
    ["asks the page outside the shell", undefined, json(index), index, null],
    ["ends with the built-in list outside the shell", undefined, offline, builtInIndex, "Failed to fetch"],
  ])("%s", async (_, bridge, page, expected, unreachable) => {
    vi.spyOn(console, "warn").mockImplementation(() => undefined);
    const api = await loadFacade(bridge);
    const fetchMock = stubFetch(page ?? (async () => Promise.reject(new Error("not expected"))));
    const onUnreachable = vi.fn();
    await expect(api.fetchCloudIndex(onUnreachable)).resolves.toEqual(expected);
    expect(fetchMock.mock.calls.map((call) => call[0])).toEqual(
      page ? [`${CLOUD_BASE_URL}/trainers/index.json`] : [],
    );
    expect(onUnreachable.mock.calls).toEqual(unreachable === null ? [] : [[unreachable]]);
  });
});

describe("fetchCloudTrainer", () => {
  const builtIn = BuiltInCatalogue[0]!;
  const notFound = async () => new Response("missing", { status: 404 });
  it.each<[string, Bridge | undefined, string, (() => Promise<Response>) | null, unknown]>([
    ["takes the core's record", async () => ({ id: "a", cheats: [] }), "a", null, { id: "a", cheats: [] }],
    [
      "asks the page when the core fails",
      coreFails,
      "a/b?c",
      json({ id: "x", cheats: [1] }),
      { id: "x", cheats: [1] },
    ],
    [
      "asks the page when the answer has no cheats",
      async () => ({ id: "a" }),
      "a",
      json({ got: 1 }),
      { got: 1 },
    ],
    ["takes the built-in record on 404", coreFails, builtIn.id, notFound, builtIn],
    ["asks the page outside the shell", undefined, builtIn.id, json({ id: "own" }), { id: "own" }],
  ])("%s", async (_, bridge, gameId, page, expected) => {
    vi.spyOn(console, "warn").mockImplementation(() => undefined);
    const api = await loadFacade(bridge);
    const fetchMock = stubFetch(page ?? (async () => Promise.reject(new Error("not expected"))));
    await expect(api.fetchCloudTrainer(gameId)).resolves.toEqual(expected);
    expect(fetchMock).toHaveBeenCalledTimes(page ? 1 : 0);
  });

  it("requests the id as one encoded path segment", async () => {
    const api = await loadFacade();
    const fetchMock = stubFetch(json({ cheats: [] }));
    await api.fetchCloudTrainer("a/b?c");
    expect(fetchMock.mock.calls.map((call) => call[0])).toEqual([
      `${CLOUD_BASE_URL}/trainers/a%2Fb%3Fc.json`,
    ]);
  });

  it.each([
    ["Trainer not found for an id that is not built in", notFound, "Trainer not found"],
    [
      "the request's error when it cannot be made",
      async () => Promise.reject(new TypeError("Failed to fetch")),
      "Failed to fetch",
    ],
    ["the parse error for a body that is not JSON", async () => new Response("<html>"), /JSON/],
  ])("rejects with %s", async (_, page, message) => {
    vi.spyOn(console, "warn").mockImplementation(() => undefined);
    const api = await loadFacade(coreFails);
    stubFetch(page);
    await expect(api.fetchCloudTrainer("not_built_in")).rejects.toThrow(message);
  });
});

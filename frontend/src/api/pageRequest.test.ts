/// <reference types="node" />
// The page's catalogue requests against a local HTTP server: what the catalogue browser gets for
// replies past the bounds, gzip bombs included (fetch undoes the content coding before counting).
import { createServer, type IncomingMessage, type Server, type ServerResponse } from "node:http";
import type { AddressInfo } from "node:net";
import { gzipSync } from "node:zlib";
import { afterAll, afterEach, beforeAll, describe, expect, it, vi } from "vitest";
import { BuiltInCatalogue } from "../data/builtInCatalogue";
import { BODY_TOO_LARGE, PAGE_BODY_LIMIT_BYTES, PAGE_TIME_LIMIT_MS, REQUEST_TIMED_OUT } from "./pageRequest";

type Api = (typeof import("./commandApi"))["CommandApi"];
type Reply = (request: IncomingMessage, response: ServerResponse) => void;

let server: Server;
let reply: Reply = () => undefined;
let requests = 0;

beforeAll(async () => {
  server = createServer((request, response) => {
    requests += 1;
    // A connection per request: one that a test ended is never handed to the next.
    response.shouldKeepAlive = false;
    reply(request, response);
  });
  await new Promise<void>((listening) => server.listen(0, "127.0.0.1", listening));
});

afterAll(async () => {
  server.closeAllConnections();
  await new Promise((closed) => server.close(closed));
});

afterEach(() => {
  vi.useRealTimers();
  server.closeAllConnections();
  requests = 0;
});

/** The facade outside the shell (the core's answer is no index), its catalogue on the local server. */
async function loadFacade(): Promise<Api> {
  const { port } = server.address() as AddressInfo;
  vi.resetModules();
  vi.doMock("./cloudBaseUrl", () => ({ CLOUD_BASE_URL: `http://127.0.0.1:${port}/api/v1` }));
  return (await import("./commandApi")).CommandApi;
}

/** Lets the event loop run (with the timers faked) until `condition` holds. */
async function settledWhen(condition: () => boolean): Promise<void> {
  do await new Promise((turn) => setImmediate(turn));
  while (!condition());
}

/** A JSON text of exactly `size` bytes: one string of blanks. */
function jsonOfSize(size: number): Buffer {
  const body = Buffer.alloc(size, 0x20);
  body[0] = 0x22;
  body[size - 1] = 0x22;
  return body;
}

const sends =
  (body: Buffer, headers: Record<string, string> = {}): Reply =>
  (_, response) => {
    response.writeHead(200, { "Content-Type": "application/json", ...headers });
    response.end(body);
  };
const headOnly: Reply = (_, response) => {
  response.writeHead(200, { "Content-Type": "application/json" });
  response.write("{");
};
const nothing: Reply = () => undefined;

const overLimit = jsonOfSize(PAGE_BODY_LIMIT_BYTES + 1);
const bomb = gzipSync(overLimit);

describe("the page's own request is bounded", () => {
  it("takes a body of exactly 32 MiB and refuses one byte more", async () => {
    reply = sends(jsonOfSize(PAGE_BODY_LIMIT_BYTES));
    const api = await loadFacade();
    const answer = await api.fetchCloudTrainer("any");
    expect(typeof answer === "string" && answer.length).toBe(PAGE_BODY_LIMIT_BYTES - 2);
    reply = sends(overLimit);
    const onUnreachable = vi.fn();
    await expect(api.fetchCloudIndex(onUnreachable)).resolves.toEqual({ trainers: BuiltInCatalogue });
    expect(onUnreachable.mock.calls).toEqual([[BODY_TOO_LARGE]]);
    await expect(api.fetchCloudTrainer("not_built_in")).rejects.toThrow(BODY_TOO_LARGE);
  });

  it("counts a gzip body as it unpacks", async () => {
    reply = sends(bomb, { "Content-Encoding": "gzip" });
    const api = await loadFacade();
    const onUnreachable = vi.fn();
    await expect(api.fetchCloudIndex(onUnreachable)).resolves.toEqual({ trainers: BuiltInCatalogue });
    expect(onUnreachable.mock.calls).toEqual([[BODY_TOO_LARGE]]);
  });

  it.each<[string, Reply]>([
    ["a server that never answers", nothing],
    ["a body that never ends", headOnly],
  ])("%s is given up after 8 seconds", async (_, serve) => {
    reply = serve;
    const api = await loadFacade();
    vi.useFakeTimers({ toFake: ["setTimeout", "clearTimeout"] });
    const onUnreachable = vi.fn();
    const index = api.fetchCloudIndex(onUnreachable);
    await settledWhen(() => requests === 1);
    vi.advanceTimersByTime(PAGE_TIME_LIMIT_MS - 1);
    await settledWhen(() => true);
    expect(onUnreachable).not.toHaveBeenCalled();
    vi.advanceTimersByTime(1);
    await expect(index).resolves.toEqual({ trainers: BuiltInCatalogue });
    expect(onUnreachable.mock.calls).toEqual([[REQUEST_TIMED_OUT]]);
  });
});

// The page's own requests to the catalogue service, bounded as the core's are: a reply body of at
// most 32 MiB once its content coding is undone, and 8 seconds for the whole exchange.

/** The most a reply body may hold, counted after the web view has decoded it. */
export const PAGE_BODY_LIMIT_BYTES = 32 * 1024 * 1024;
/** The bound on one whole exchange, from sending the request to the body's end. */
export const PAGE_TIME_LIMIT_MS = 8_000;

/** A body over the limit (the core's own words for it). */
export const BODY_TOO_LARGE = "response larger than 32 MiB";
/** An exchange that did not end within the time limit. */
export const REQUEST_TIMED_OUT = "request took longer than 8 seconds";

export interface PageReply {
  ok: boolean;
  status: number;
  statusText: string;
  /** The body read as JSON (successful replies only); throws a SyntaxError when it is not JSON. */
  json: () => unknown;
}

/**
 * GETs `url` with the page's default request settings. Resolves with the reply; a body is read only
 * for a status from 200 to 299. Rejects with the request's own error when it fails, with
 * BODY_TOO_LARGE or REQUEST_TIMED_OUT when it goes past a bound; the transfer is stopped then.
 */
export async function pageRequest(url: string): Promise<PageReply> {
  const controller = new AbortController();
  let timedOut = false;
  const timer = setTimeout(() => {
    timedOut = true;
    controller.abort();
  }, PAGE_TIME_LIMIT_MS);
  try {
    const response = await fetch(url, { signal: controller.signal });
    const reply = { ok: response.ok, status: response.status, statusText: response.statusText };
    if (!response.ok) {
      controller.abort();
      return { ...reply, json: () => undefined };
    }
    const text = await readBoundedText(response, controller);
    return { ...reply, json: () => JSON.parse(text) as unknown };
  } catch (error) {
    if (timedOut) throw new Error(REQUEST_TIMED_OUT, { cause: error });
    throw error;
  } finally {
    clearTimeout(timer);
  }
}

/** The body as UTF-8 text (as `Response.json` reads it), counted as it arrives. */
async function readBoundedText(response: Response, controller: AbortController): Promise<string> {
  if (!response.body) return "";
  const reader = response.body.getReader();
  const decoder = new TextDecoder();
  const parts: string[] = [];
  let size = 0;
  for (;;) {
    const { done, value } = await reader.read();
    if (done) break;
    size += value.byteLength;
    if (size > PAGE_BODY_LIMIT_BYTES) {
      controller.abort();
      throw new Error(BODY_TOO_LARGE);
    }
    parts.push(decoder.decode(value, { stream: true }));
  }
  parts.push(decoder.decode());
  return parts.join("");
}

// A small static file server on 127.0.0.1 for the built page, answering unknown paths with the entry page.
import { createServer, type Server } from "node:http";
import { readFile } from "node:fs/promises";
import { extname, join, normalize, sep } from "node:path";

const CONTENT_TYPES: Record<string, string> = {
  ".html": "text/html",
  ".js": "text/javascript",
  ".css": "text/css",
  ".svg": "image/svg+xml",
  ".woff2": "font/woff2",
};

export interface RunningServer {
  url: string;
  close(): Promise<void>;
}

/** Serves `root` on a free loopback port; rejects when the port cannot be bound. */
export async function serveDirectory(root: string): Promise<RunningServer> {
  const server: Server = createServer((request, response) => {
    void (async () => {
      const path = decodeURIComponent(new URL(request.url ?? "/", "http://127.0.0.1").pathname);
      const relative = normalize(path).replace(/^[/\\]+/, "");
      // Requests that climb out of the served folder get the entry page like any unknown path.
      const inside = relative !== "" && !relative.split(sep).includes("..");
      let file = inside ? join(root, relative) : join(root, "index.html");
      let body: Buffer;
      try {
        body = await readFile(file);
      } catch {
        file = join(root, "index.html");
        body = await readFile(file);
      }
      response.writeHead(200, { "Content-Type": CONTENT_TYPES[extname(file)] ?? "application/octet-stream" });
      response.end(body);
    })().catch(() => {
      response.writeHead(500);
      response.end();
    });
  });
  await new Promise<void>((resolve, reject) => {
    server.once("error", reject);
    server.listen(0, "127.0.0.1", () => resolve());
  });
  const address = server.address();
  if (address === null || typeof address === "string") throw new Error("server has no port");
  return {
    url: `http://127.0.0.1:${address.port}`,
    close: () => new Promise<void>((resolve) => server.close(() => resolve())),
  };
}

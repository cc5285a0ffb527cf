// The built page in Debian's chromium, outside the shell, so the simulator answers every command.
import { mkdirSync } from "node:fs";
import { fileURLToPath } from "node:url";
import { chromium, type Browser, type Page } from "playwright-core";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { serveDirectory, type RunningServer } from "./staticServer";

const distDir = fileURLToPath(new URL("../dist", import.meta.url));
const resultsDir = fileURLToPath(new URL("../test-results", import.meta.url));

let server: RunningServer;
let browser: Browser;
let page: Page;

beforeAll(async () => {
  server = await serveDirectory(distDir);
  browser = await chromium.launch({ executablePath: "/usr/bin/chromium", args: ["--no-sandbox"] });
  page = await browser.newPage({ viewport: { width: 1180, height: 780 } });
});

afterAll(async () => {
  await browser?.close();
  await server?.close();
});

describe("the page outside the shell", () => {
  it("draws the application into the root element", async () => {
    await page.goto(server.url);
    expect(await page.title()).toBe("brassy-whelk");
    await page.locator("#root section").waitFor();
    mkdirSync(resultsDir, { recursive: true });
    await page.screenshot({ path: `${resultsDir}/app.png` });
  });
});

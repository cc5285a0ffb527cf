// The built page in Debian's chromium at the window's size, served from dist on a loopback port.
import { mkdirSync } from "node:fs";
import { fileURLToPath } from "node:url";
import { chromium, type Browser, type Page } from "playwright-core";
import { serveDirectory } from "./staticServer";

const distDir = fileURLToPath(new URL("../dist", import.meta.url));

/** Where the tests leave their screenshots; it exists once a page is open. */
export const resultsDir = fileURLToPath(new URL("../test-results", import.meta.url));

export interface BuiltPage {
  page: Page;
  /** Closes the browser and the server. */
  close(): Promise<void>;
}

/**
 * Serves dist, opens it in chromium and, when `library` is given, stores it as the player's own
 * trainer library and reloads, so the page starts from it. Rejects when the server or the browser
 * cannot be started, leaving nothing running.
 */
export async function openBuiltPage(options: { library?: unknown[] } = {}): Promise<BuiltPage> {
  const server = await serveDirectory(distDir);
  let browser: Browser | undefined;
  const close = async () => {
    await browser?.close();
    await server.close();
  };
  try {
    browser = await chromium.launch({ executablePath: "/usr/bin/chromium", args: ["--no-sandbox"] });
    const page = await browser.newPage({ viewport: { width: 1180, height: 780 } });
    patient(page);
    await page.goto(server.url);
    if (options.library) {
      await page.evaluate((text) => {
        localStorage.setItem("pistonveil_vextor_version", "4.0.0");
        localStorage.setItem("pistonveil_trainers_v4_vextor", text);
      }, JSON.stringify(options.library));
      await page.reload();
    }
    mkdirSync(resultsDir, { recursive: true });
    return { page, close };
  } catch (error) {
    await close().catch(() => undefined);
    throw error;
  }
}

/**
 * Every wait of the page (a locator's waitFor, a click's wait for its element, a navigation)
 * waits for a state; its limit only catches a hang, so it is set far above what a busy machine
 * needs instead of playwright's 30 s.
 */
export function patient(page: Page): void {
  page.setDefaultTimeout(150_000);
  page.setDefaultNavigationTimeout(150_000);
}

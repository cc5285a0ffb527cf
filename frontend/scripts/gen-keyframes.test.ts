import { execFileSync } from "node:child_process";
import { readFileSync } from "node:fs";
import { dirname, resolve } from "node:path";
import { fileURLToPath } from "node:url";
import { expect, it } from "vitest";

const frontend = resolve(dirname(fileURLToPath(import.meta.url)), "..");

it("the committed keyframes are what their generator writes", () => {
  const generated = execFileSync(process.execPath, ["scripts/gen-keyframes.mjs", "--print"], {
    cwd: frontend,
    encoding: "utf8",
  });
  expect(readFileSync(resolve(frontend, "src/styles/keyframes.css"), "utf8")).toBe(generated);
});

// Build, development server and unit-test settings of the front end.
import { defineConfig } from "vitest/config";
import react from "@vitejs/plugin-react";
import tailwindcss from "@tailwindcss/vite";

// The catalogue service's base address is fixed at build time; the C++ build passes its own.
const cloudBaseUrl = process.env.PV_CLOUD_BASE_URL || "https://catalogue.pistonveil.invalid/api/v1";

export default defineConfig({
  plugins: [react(), tailwindcss()],
  define: {
    __PV_CLOUD_BASE_URL__: JSON.stringify(cloudBaseUrl),
  },
  server: { port: 5173, strictPort: true },
  build: {
    // The shell serves only what the build writes; keep fonts as files rather than inlined data.
    assetsInlineLimit: 0,
    target: "es2022",
  },
  test: {
    environment: "jsdom",
    include: ["src/**/*.test.{ts,tsx}", "scripts/**/*.test.ts"],
    setupFiles: ["src/test/setup.ts"],
    restoreMocks: true,
    unstubGlobals: true,
    // Every test waits for states under fake or awaited time; the limit only catches a hang, and a
    // machine loaded by parallel builds can take seconds to draw a screen the first time.
    testTimeout: 120_000,
  },
});

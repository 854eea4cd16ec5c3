import { fileURLToPath } from "node:url";
import { defineConfig } from "vitest/config";

// The built page in Debian's Chromium, one file at a time: each file starts its own browser.
export default defineConfig({
  root: fileURLToPath(new URL(".", import.meta.url)),
  test: {
    environment: "node",
    include: ["tests/browser/**/*.test.ts"],
    fileParallelism: false,
    testTimeout: 60_000,
    hookTimeout: 60_000,
  },
});

import { fileURLToPath } from "node:url";
import { defineConfig } from "vitest/config";

import { messagesPlugin } from "./scripts/messages_plugin";

// The built page in Debian's Chromium, one file at a time: each file starts its own browser.
export default defineConfig({
  root: fileURLToPath(new URL(".", import.meta.url)),
  plugins: [messagesPlugin(fileURLToPath(new URL(".", import.meta.url)))],
  test: {
    environment: "node",
    include: ["tests/browser/**/*.test.ts"],
    fileParallelism: false,
    testTimeout: 60_000,
    hookTimeout: 60_000,
  },
});

import { availableParallelism } from "node:os";
import { fileURLToPath } from "node:url";
import { defineConfig } from "vitest/config";

import { messagesPlugin } from "./scripts/messages_plugin";

// The built page in Debian's Chromium: each file starts its own browser, on a loopback server
// of its own, so the files run side by side, one per core the run may use (a file spends
// about half its time waiting on its page).
export default defineConfig({
  root: fileURLToPath(new URL(".", import.meta.url)),
  plugins: [messagesPlugin(fileURLToPath(new URL(".", import.meta.url)))],
  test: {
    environment: "node",
    include: ["tests/browser/**/*.test.ts"],
    maxWorkers: availableParallelism(),
    testTimeout: 60_000,
    hookTimeout: 60_000,
  },
});

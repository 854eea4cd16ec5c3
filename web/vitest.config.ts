import { availableParallelism } from "node:os";
import { fileURLToPath } from "node:url";
import { defineConfig } from "vitest/config";

import { messagesPlugin } from "./scripts/messages_plugin";

// Pure modules only, on Node: nothing here starts a browser or opens a socket but loopback.
export default defineConfig({
  root: fileURLToPath(new URL(".", import.meta.url)),
  plugins: [messagesPlugin(fileURLToPath(new URL(".", import.meta.url)))],
  esbuild: { jsx: "automatic", jsxImportSource: "preact" },
  test: {
    environment: "node",
    include: ["tests/unit/**/*.test.ts"],
    // One worker per core the run may use: vitest keeps one core for itself by default, which
    // on a two-core machine runs the files one after another (the property files take a minute).
    maxWorkers: availableParallelism(),
    benchmark: { include: ["bench/**/*.bench.ts"] },
  },
});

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
    benchmark: { include: ["bench/**/*.bench.ts"] },
  },
});

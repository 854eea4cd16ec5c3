import { fileURLToPath } from "node:url";
import { defineConfig } from "vite";

import { messagesPlugin } from "./scripts/messages_plugin";

// The page runs under a policy that allows no inline script and no eval: the module-preload
// polyfill would be an inline script, and inlined assets would become data: URLs the policy
// was not written for. Safari 15 is the oldest web view the desktop shell meets.
export default defineConfig({
  root: fileURLToPath(new URL(".", import.meta.url)),
  plugins: [messagesPlugin(fileURLToPath(new URL(".", import.meta.url)))],
  base: "/",
  publicDir: "public",
  esbuild: { jsx: "automatic", jsxImportSource: "preact" },
  build: {
    target: "safari15",
    modulePreload: { polyfill: false },
    assetsInlineLimit: 0,
    sourcemap: false,
    outDir: "dist",
    emptyOutDir: true,
  },
});

import { readFileSync } from "node:fs";
import { fileURLToPath } from "node:url";
import { defineConfig, type Plugin } from "vite";

import { messagesPlugin } from "./scripts/messages_plugin";

const kFontFamilies = ["barlow-condensed", "inter", "rajdhani", "oswald", "jetbrains-mono"];

// Each bundled font family's licence, as "/fonts/<family>-LICENSE.txt" beside the page.
function fontLicences(): Plugin {
  return {
    name: "varnell-font-licences",
    generateBundle() {
      for (const family of kFontFamilies)
        this.emitFile({
          type: "asset",
          fileName: `fonts/${family}-LICENSE.txt`,
          source: readFileSync(fileURLToPath(new URL(`node_modules/@fontsource/${family}/LICENSE`, import.meta.url)), "utf8"),
        });
    },
  };
}

// The page runs under a policy that allows no inline script and no eval: the module-preload
// polyfill would be an inline script, and inlined assets would become data: URLs the policy
// was not written for. Safari 15 is the oldest web view the desktop shell meets.
export default defineConfig({
  root: fileURLToPath(new URL(".", import.meta.url)),
  base: "/",
  publicDir: "public",
  esbuild: { jsx: "automatic", jsxImportSource: "preact" },
  plugins: [messagesPlugin(fileURLToPath(new URL(".", import.meta.url))), fontLicences()],
  build: {
    target: "safari15",
    modulePreload: { polyfill: false },
    assetsInlineLimit: 0,
    sourcemap: false,
    outDir: "dist",
    emptyOutDir: true,
  },
});

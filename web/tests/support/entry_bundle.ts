// One test entry module built into a script a blank page can run: an IIFE that puts the
// module's exports on `window[name]`, with both message tables in the one script.
import { mkdtemp, readFile, rm } from "node:fs/promises";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { fileURLToPath } from "node:url";

import { build } from "vite";

import { messagesPlugin } from "../../scripts/messages_plugin";

export async function bundleEntry(entry: URL, name: string): Promise<string> {
  const out = await mkdtemp(join(tmpdir(), "varnell-entry-"));
  try {
    await build({
      configFile: false,
      plugins: [messagesPlugin(fileURLToPath(new URL("../../", import.meta.url)), { eager: true })],
      logLevel: "silent",
      esbuild: { jsx: "automatic", jsxImportSource: "preact" },
      build: { outDir: out, emptyOutDir: true, lib: { entry: fileURLToPath(entry), name, formats: ["iife"], fileName: () => "entry.js" } },
    });
    return await readFile(join(out, "entry.js"), "utf8");
  } finally {
    await rm(out, { recursive: true, force: true });
  }
}

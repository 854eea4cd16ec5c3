// npm run size [-- --dist DIR]: the bytes of every script and style sheet of the build, raw
// and gzip, and the size budget: the JS the main page loads before first paint (its module
// scripts and preloaded modules) at most 700 KB raw and 200 KB gzip, all JS at most 2.5 MB.
// It also prints the English message table's share of that JS (the only table loaded before
// the first paint; the others are chunks of their own): the table bundled alone, minified for
// the page's target.
import { readdirSync, readFileSync, statSync } from "node:fs";
import { join, relative, resolve } from "node:path";
import { fileURLToPath } from "node:url";
import { gzipSync } from "node:zlib";

import { build, type Rollup } from "vite";
import { messagesPlugin } from "./messages_plugin";

const kInitialRawLimit = 700 * 1000;
const kInitialGzipLimit = 200 * 1000;
const kAllJsRawLimit = 2.5 * 1000 * 1000;

const repoDir = fileURLToPath(new URL("../..", import.meta.url));

function distFromArgs(args: string[]): string {
  const at = args.indexOf("--dist");
  if (at >= 0 && args[at + 1]) return resolve(args[at + 1] as string);
  if (process.env.VARNELL_WEB_DIST) return resolve(process.env.VARNELL_WEB_DIST);
  return join(repoDir, "build/web/dist");
}

function filesBelow(dir: string): string[] {
  return readdirSync(dir, { withFileTypes: true }).flatMap((entry) => {
    const path = join(dir, entry.name);
    return entry.isDirectory() ? filesBelow(path) : [path];
  });
}

// The scripts index.html loads itself: its module scripts and module preloads.
export function initialScripts(html: string): string[] {
  const found: string[] = [];
  for (const match of html.matchAll(/<script\b[^>]*\bsrc="([^"]+)"/g)) found.push(match[1] as string);
  for (const match of html.matchAll(/<link\b[^>]*\brel="modulepreload"[^>]*\bhref="([^"]+)"/g)) found.push(match[1] as string);
  return found.map((path) => path.replace(/^\//, ""));
}

// The minified bytes of the English message table, bundled without the rest of the page.
async function tableBytes(): Promise<{ raw: number; gzip: number }> {
  const webDir = fileURLToPath(new URL("..", import.meta.url));
  const output = (await build({
    configFile: false,
    plugins: [messagesPlugin(webDir)],
    logLevel: "silent",
    root: webDir,
    build: {
      write: false,
      target: "safari15",
      minify: "esbuild",
      lib: {
        entry: { en: join(webDir, "src/i18n/en/index.ts") },
        formats: ["es"],
      },
    },
  })) as Rollup.RollupOutput[];
  const code = output
    .flatMap((result) => result.output)
    .map((item) => (item.type === "chunk" ? item.code : ""))
    .join("");
  return { raw: Buffer.byteLength(code), gzip: gzipSync(code, { level: 9 }).length };
}

async function main() {
  const dist = distFromArgs(process.argv.slice(2));
  const chunks = filesBelow(dist)
    .filter((file) => file.endsWith(".js") || file.endsWith(".css"))
    .map((file) => {
      const bytes = readFileSync(file);
      return { file: relative(dist, file), raw: statSync(file).size, gzip: gzipSync(bytes, { level: 9 }).length };
    })
    .sort((a, b) => (a.file < b.file ? -1 : a.file > b.file ? 1 : 0));
  const initial = new Set(initialScripts(readFileSync(join(dist, "index.html"), "utf8")));
  for (const chunk of chunks)
    console.log(
      `${chunk.file.padEnd(40)} ${String(chunk.raw).padStart(9)} B raw ${String(chunk.gzip).padStart(8)} B gzip${initial.has(chunk.file) ? "  (before first paint)" : ""}`,
    );
  const js = chunks.filter((chunk) => chunk.file.endsWith(".js"));
  const first = js.filter((chunk) => initial.has(chunk.file));
  const sum = (list: typeof js, key: "raw" | "gzip") => list.reduce((total, chunk) => total + chunk[key], 0);
  const firstRaw = sum(first, "raw");
  const firstGzip = sum(first, "gzip");
  const allRaw = sum(js, "raw");
  console.log(`before first paint: ${firstRaw} B raw (limit ${kInitialRawLimit}), ${firstGzip} B gzip (limit ${kInitialGzipLimit})`);
  console.log(`all JS: ${allRaw} B raw (limit ${kAllJsRawLimit})`);
  const tablesSize = await tableBytes();
  const share = (part: number, whole: number) => (whole > 0 ? ((100 * part) / whole).toFixed(1) : "0");
  console.log(
    `English message table: ${tablesSize.raw} B raw (${share(tablesSize.raw, firstRaw)}% of first paint), ${tablesSize.gzip} B gzip (${share(tablesSize.gzip, firstGzip)}%)`,
  );
  const over: string[] = [];
  if (first.length === 0) over.push("index.html loads no script");
  if (firstRaw > kInitialRawLimit) over.push("the main page's JS is over 700 KB raw");
  if (firstGzip > kInitialGzipLimit) over.push("the main page's JS is over 200 KB gzip");
  if (allRaw > kAllJsRawLimit) over.push("all JS is over 2.5 MB raw");
  for (const text of over) console.error(`size budget: ${text}`);
  process.exitCode = over.length ? 1 : 0;
}

main().catch((error: unknown) => {
  console.error(`error: ${error instanceof Error ? error.message : String(error)}`);
  process.exitCode = 1;
});

// The dashboard document in Chromium: reading the default document and a 2 MB one (six
// screens × 200 nodes), one committed property change on the large one, and building the
// catalogue. The modules are bundled on their own and run in a blank page. Prints JSON; exit 1
// when a goal is missed.
import { mkdtemp, readFile, rm } from "node:fs/promises";
import { cpus, loadavg, tmpdir } from "node:os";
import { join } from "node:path";
import { fileURLToPath } from "node:url";

import { build } from "vite";
import { messagesPlugin } from "../scripts/messages_plugin";

import { launchChromium } from "../tests/support/chromium";

const kGoalParseMs = 20;
const kGoalCommitMs = 1;
const kGoalCatalogueMs = 5;

async function bundle(): Promise<string> {
  const out = await mkdtemp(join(tmpdir(), "varnell-dashboard-bench-"));
  try {
    await build({
      configFile: false,
      plugins: [messagesPlugin(fileURLToPath(new URL("../", import.meta.url)), { eager: true })],
      logLevel: "silent",
      build: {
        outDir: out,
        emptyOutDir: true,
        minify: true,
        lib: {
          entry: fileURLToPath(new URL("dashboard_entry.ts", import.meta.url)),
          name: "VarnellDashboard",
          formats: ["iife"],
          fileName: () => "dashboard.js",
        },
      },
    });
    return await readFile(join(out, "dashboard.js"), "utf8");
  } finally {
    await rm(out, { recursive: true, force: true });
  }
}

declare global {
  interface Window {
    VarnellDashboard: typeof import("./dashboard_entry");
  }
}

async function main() {
  const script = await bundle();
  const chromium = await launchChromium();
  try {
    const page = await chromium.browser.newPage();
    await page.addScriptTag({ content: `window.__loadStart = performance.now();\n${script}\nwindow.__loadEnd = performance.now();` });
    const report = await page.evaluate(() => {
      const lib = window.VarnellDashboard;
      const median = (times: number[]) => [...times].sort((a, b) => a - b)[Math.floor(times.length / 2)] ?? 0;
      // The clock of a page that is not cross-origin isolated ticks in 0.1 ms: short work is
      // timed in batches.
      const batch = (runs: number, work: () => void) => {
        const start = performance.now();
        for (let at = 0; at < runs; ++at) work();
        return (performance.now() - start) / runs;
      };
      const time = (runs: number, work: () => void) => {
        const times: number[] = [];
        for (let at = 0; at < runs; ++at) {
          const start = performance.now();
          work();
          times.push(performance.now() - start);
        }
        return median(times);
      };
      const names = lib.defaultScreenNames("en");
      const small = JSON.stringify(lib.defaultDashboard("en", "gt7"));
      const base = lib.defaultDashboard("en", "acc");
      const screens = base.screens.map((screen, position) => ({
        ...screen,
        nodes: Array.from({ length: 200 }, (_, at) => {
          const model = screen.nodes[at % Math.max(1, screen.nodes.length)] ?? base.screens[0]!.nodes[0]!;
          return {
            ...model,
            id: `${position}-${at}-${model.id}`,
            name: `Widget ${at} ${"·".repeat(1200)}`,
            x: (at * 37) % 1700,
            y: (at * 53) % 900,
            style: { fontFamily: "Inter", fontWeight: 700, textColor: "#ffffff" },
            rules:
              model.rules.length > 0 ? model.rules : [{ id: `r${at}`, enabled: true, channel: "vehicle.speed", op: ">", value: at, value2: 0, actions: { textColor: "$red" } }],
          };
        }),
      }));
      const large = JSON.stringify({ ...base, screens });
      const parsed = lib.parseDashboard(large, names);
      if (!parsed.ok) throw new Error(parsed.error);
      const store = new lib.DashboardStore({ game: "acc", screenFor: (at, canvas, game) => lib.templateScreenFor(at, "en", canvas, game) });
      store.load(parsed.value, "acc");
      let colour = 0;
      const commitMs = batch(500, () => {
        store.commit(
          "edit",
          (doc) => {
            const [first, ...rest] = doc.screens;
            const nodes = first!.nodes.map((node, at) =>
              at === 17 ? { ...node, config: { ...node.config, color: `#${(++colour % 0xffffff).toString(16).padStart(6, "0")}` } } : node,
            );
            return { ...doc, screens: [{ ...first!, nodes }, ...rest] };
          },
          "node-17.color",
        );
      });
      const firstCatalogueMs = (() => {
        const start = performance.now();
        lib.buildCatalogue();
        return performance.now() - start;
      })();
      return {
        loadScriptMs: (window as unknown as { __loadEnd: number; __loadStart: number }).__loadEnd - (window as unknown as { __loadStart: number }).__loadStart,
        defaultBytes: small.length,
        parseDefaultMs: batch(50, () => lib.parseDashboard(small, names)),
        largeBytes: large.length,
        largeNodes: parsed.value.screens.reduce((sum, screen) => sum + screen.nodes.length, 0),
        parseLargeMs: time(15, () => lib.parseDashboard(large, names)),
        commitMs,
        catalogueAtLoadMs: performance.getEntriesByName("varnell:catalogue")[0]?.duration ?? NaN,
        catalogueAgainMs: firstCatalogueMs,
        catalogueMs: time(50, () => lib.buildCatalogue()),
      };
    });
    // The build at load runs once per page, cold: the median of fresh pages.
    const atLoad: number[] = [];
    for (let at = 0; at < 7; ++at) {
      const fresh = await chromium.browser.newPage();
      await fresh.addScriptTag({ content: script });
      atLoad.push(await fresh.evaluate(() => performance.getEntriesByName("varnell:catalogue")[0]?.duration ?? NaN));
      await fresh.close();
    }
    report.catalogueAtLoadMs = [...atLoad].sort((a, b) => a - b)[Math.floor(atLoad.length / 2)] ?? NaN;
    const round = (value: number) => Math.round(value * 1000) / 1000;
    const result = {
      ...Object.fromEntries(Object.entries(report).map(([key, value]) => [key, round(value)])),
      goals: { parseMs: kGoalParseMs, commitMs: kGoalCommitMs, catalogueMs: kGoalCatalogueMs },
      loadAverage: loadavg().map((v) => Math.round(v * 100) / 100),
      cpus: cpus().length,
    };
    console.log(JSON.stringify(result));
    if (report.parseDefaultMs > kGoalParseMs || report.parseLargeMs > kGoalParseMs || report.commitMs > kGoalCommitMs || report.catalogueAtLoadMs > kGoalCatalogueMs)
      process.exitCode = 1;
  } finally {
    await chromium.close();
  }
}

void main();

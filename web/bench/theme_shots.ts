// Screenshots to tell whether a change to the page shows differently: the viewer and widget
// benchmark screens and every default screen, in every theme, each held on one fixed frame
// of values, written as NAME-THEME.png into the given folder. Two folders are compared by
// bench/shots_diff.ts; clocks and time graphs differ a little from one run to the next.
//   npx vite-node bench/theme_shots.ts OUT_DIR
import { mkdirSync } from "node:fs";
import { join } from "node:path";

import { defaultDashboard } from "../src/dashboard/templates";
import { kThemePresets } from "../src/viewer/themes";
import { launchChromium } from "../tests/support/chromium";
import { benchDocument, benchNodes, openFedPage, type FrameWorld } from "../tests/support/frame_timing";
import { cspHeader } from "../tests/support/policy";
import { distDir } from "../tests/support/policy_probe";
import { startStaticServer } from "../tests/support/static_server";
import { frameValues } from "../tests/support/viewer_feed";
import { kRaceValues } from "../tests/support/viewer_probe";
import { benchMix, frameWorld, gridDocument } from "../tests/support/widgets_world";

const kHeld = { "vehicle.speed": 43.2, "engine.rpm": 6843 };

// The default document with screen `at` moved first, so the viewer opens on it.
function defaultScreenFirst(at: number): string {
  const doc = defaultDashboard("en", "gt7");
  const [screen] = doc.screens.splice(at, 1);
  if (screen) doc.screens.unshift(screen);
  return JSON.stringify(doc);
}

function screens(): Record<string, [string, FrameWorld]> {
  const all: Record<string, [string, FrameWorld]> = { viewer: [benchDocument(benchNodes(40)), {}], widgets: [gridDocument(benchMix), frameWorld()] };
  defaultDashboard("en", "gt7").screens.forEach((screen, at) => {
    if (screen.nodes.length > 0) all[`default${at}`] = [defaultScreenFirst(at), {}];
  });
  return all;
}

function themed(json: string, preset: string): string {
  const doc = JSON.parse(json) as { theme?: Record<string, unknown> };
  doc.theme = { border: "off", borderColor: "", borderWidth: 1, ...doc.theme, preset };
  return JSON.stringify(doc);
}

// Runs in the page: the same frame for 40 frames at 60 a second, then a moment to settle.
async function holdFrame(values: (number | null)[]): Promise<void> {
  for (let seq = 100_000; seq < 100_040; ++seq) {
    window.__fakeBridge.push(JSON.stringify({ t: "frame", d: { seq, t: seq, cap: 4, source: 1, v: values } }));
    await new Promise((done) => setTimeout(done, 16));
  }
  await new Promise((done) => setTimeout(done, 300));
}

async function main() {
  const out = process.argv[2];
  if (!out) throw new Error("usage: theme_shots.ts OUT_DIR");
  mkdirSync(out, { recursive: true });
  const site = await startStaticServer(distDir(), cspHeader("release"));
  const chromium = await launchChromium();
  try {
    for (const [name, [json, world]] of Object.entries(screens()))
      for (const theme of kThemePresets) {
        const { page, feed } = await openFedPage(chromium.browser, site.origin, themed(json, theme.id), world);
        await feed(20);
        await page.evaluate(holdFrame, frameValues({ ...kRaceValues, ...world.values, ...kHeld }));
        await page.screenshot({ path: join(out, `${name}-${theme.id}.png`) as `${string}.png` });
        await page.close();
      }
  } finally {
    await chromium.close();
    await site.close();
  }
}

main().catch((error: unknown) => {
  console.error(error);
  process.exitCode = 1;
});

// The dashboard editor's drag in Chromium: three selected widgets of a 60-widget screen dragged
// by mouse moves at 60 Hz for 10 s, main-thread time per displayed frame (first input event or
// animation frame of the frame to the first task after its rendering), beside the anchor page
// moving the same three of 60 positioned elements by the same offsets. Goal: p95 within twice
// the anchor's; no save_document during the drag, one after the release. Exit 1 on a miss.
import { cpus, loadavg } from "node:os";

import type { Page } from "puppeteer-core";

import { launchChromium } from "../tests/support/chromium";
import { installFakeBridge } from "../tests/support/fake_bridge";
import { benchDocument, benchNodes, percentile } from "../tests/support/frame_timing";
import { cspHeader } from "../tests/support/policy";
import { distDir } from "../tests/support/policy_probe";
import { startStaticServer } from "../tests/support/static_server";
import { sleep } from "../tests/support/waiting";
import { kFrameMeter, moveAnchorSite } from "./anchor";

const kMoves = 600;
const kFrames = 540;
const kGoalRatio = 2;
const kSettings = JSON.stringify({ wizardDone: true, termsAccepted: 2, tourDone: 1, game: "gt7", gameAuto: false });

interface Figures {
  p50: number;
  p95: number;
  max: number;
  frames: number;
}

function figures(times: number[]): Figures {
  const sorted = [...times].sort((a, b) => a - b);
  return { p50: percentile(sorted, 0.5), p95: percentile(sorted, 0.95), max: sorted.at(-1) ?? Number.NaN, frames: sorted.length };
}

// Presses at `from`, then moves at 60 Hz while the page measures its frames.
async function dragMeasured(page: Page, from: { x: number; y: number }, beforeRelease: () => Promise<void> = async () => undefined): Promise<number[]> {
  await page.mouse.move(from.x, from.y);
  await page.mouse.down();
  const measured = page.evaluate((count) => (window as unknown as { __measureFrames: (n: number) => Promise<number[]> }).__measureFrames(count), kFrames);
  let done = false;
  void measured.then(() => {
    done = true;
  });
  const start = Date.now();
  for (let step = 1; step <= kMoves && !done; ++step) {
    const angle = step / 40;
    await page.mouse.move(from.x + 150 * Math.sin(angle) + step * 0.2, from.y + 80 * Math.sin(angle * 1.3));
    const wait = start + (step * 1000) / 60 - Date.now();
    if (wait > 0) await sleep(wait);
  }
  const times = await measured;
  await beforeRelease();
  await page.mouse.up();
  return times;
}

async function main() {
  const before = loadavg()[0] ?? Number.NaN;
  const site = await startStaticServer(distDir(), cspHeader("release"));
  const anchor = await startStaticServer(await moveAnchorSite(60), cspHeader("release"));
  const chromium = await launchChromium();
  try {
    const page = await chromium.browser.newPage();
    await page.setViewport({ width: 1920, height: 1080 });
    await page.evaluateOnNewDocument(installFakeBridge, { load_app_settings: kSettings, load_document: benchDocument(benchNodes(60)) } as never);
    await page.evaluateOnNewDocument(kFrameMeter);
    await page.goto(`${site.origin}/`);
    await page.waitForFunction(() => document.documentElement.dataset.ready === "1", { timeout: 20_000 });
    await page.click('[data-tour="nav-editor"]');
    await page.waitForSelector(".ed-stage .w-frame", { timeout: 15_000 });
    await page.select('select[data-control="zoom"]', "0.5");
    await sleep(300);
    const centres = await page.$$eval(".ed-stage .w-frame", (frames) =>
      frames.slice(0, 3).map((frame) => {
        const box = frame.getBoundingClientRect();
        return { x: box.left + box.width / 2, y: box.top + box.height / 2 };
      }),
    );
    for (const [at, centre] of centres.entries()) {
      if (at > 0) await page.keyboard.down("Shift");
      await page.mouse.click(centre.x, centre.y);
      if (at > 0) await page.keyboard.up("Shift");
    }
    await sleep(1_500);
    const saves = async () => (await page.evaluate(() => window.__fakeBridge.calls)).filter((call) => call.method === "save_document").length;
    const savesBefore = await saves();
    const first = centres[0] ?? { x: 0, y: 0 };
    let duringDrag = -1;
    let selected = 0;
    const editorTimes = await dragMeasured(page, first, async () => {
      duringDrag = (await saves()) - savesBefore;
      selected = await page.$$eval("[data-outline]", (marks) => marks.length);
    });
    await sleep(1_500);
    const afterRelease = (await saves()) - savesBefore - Math.max(0, duringDrag);

    const bare = await chromium.browser.newPage();
    await bare.setViewport({ width: 1920, height: 1080 });
    await bare.goto(`${anchor.origin}/`);
    await bare.waitForSelector(".box");
    const box = await bare.$eval(".box", (element) => {
      const rect = element.getBoundingClientRect();
      return { x: rect.left + rect.width / 2, y: rect.top + rect.height / 2 };
    });
    const anchorTimes = await dragMeasured(bare, box);
    const after = loadavg()[0] ?? Number.NaN;

    const editor = figures(editorTimes);
    const bareFigures = figures(anchorTimes);
    console.log(`editor drag of ${selected} of 60 widgets at 60 Hz in Chromium (load average ${before.toFixed(2)} → ${after.toFixed(2)} on ${cpus().length} cores)`);
    console.table([
      { page: "editor", frames: editor.frames, p50Ms: editor.p50.toFixed(2), p95Ms: editor.p95.toFixed(2), maxMs: editor.max.toFixed(2) },
      { page: "anchor", frames: bareFigures.frames, p50Ms: bareFigures.p50.toFixed(2), p95Ms: bareFigures.p95.toFixed(2), maxMs: bareFigures.max.toFixed(2) },
    ]);
    console.log(`save_document during the drag: ${duringDrag}; after the release: ${afterRelease}`);
    const ratio = editor.p95 / bareFigures.p95;
    console.log(
      `p95 ratio ${ratio.toFixed(2)} (editor ${editor.p95.toFixed(2)} ms, anchor ${bareFigures.p95.toFixed(2)} ms) against the goal of ${kGoalRatio}: ${ratio <= kGoalRatio ? "met" : "missed"}`,
    );
    if (!(ratio <= kGoalRatio) || duringDrag !== 0 || afterRelease !== 1) process.exitCode = 1;
  } finally {
    await chromium.close();
    await site.close();
    await anchor.close();
  }
}

main().catch((error: unknown) => {
  console.error(error);
  process.exitCode = 1;
});

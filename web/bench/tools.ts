// The Tools page in Chromium: the race strategy planner at 1,000 laps, 2 per lap in a 100 tank
// (plans of 21, 22 and 23 stints), and 200 edits of "Total loss per stop (s)" each committed
// with Enter: from the key to the end of the next frame, against an anchor page (bench/anchor.ts)
// whose Enter rewrites as many table cells in the same run. Goal: p95 within 2 × the anchor's.
// Absolute figures and the load average printed; the ratio comes last.
import { cpus, loadavg } from "node:os";

import type { Page } from "puppeteer-core";

import { launchChromium } from "../tests/support/chromium";
import { distDir } from "../tests/support/policy_probe";
import { cspHeader } from "../tests/support/policy";
import { startStaticServer } from "../tests/support/static_server";
import { openToolsPage } from "../tests/support/tools_probe";
import { sleep, until } from "../tests/support/waiting";
import { cellsAnchorSite } from "./anchor";

const kEdits = 200;
const kFactor = 2;
// The scenario table (3 × 4) and the best plan's schedule (21 × 6), rounded up.
const kAnchorRows = 24;
const kAnchorCols = 6;

const quantile = (values: number[], q: number) => [...values].sort((a, b) => a - b)[Math.min(values.length - 1, Math.floor(values.length * q))] ?? Number.NaN;

// Runs in the page: each Enter's time from the key to the first task after the next frame.
function installEditMeter(): void {
  const store = window as unknown as { __edits: number[] };
  store.__edits = [];
  document.addEventListener(
    "keydown",
    (event) => {
      if (event.key !== "Enter") return;
      const start = performance.now();
      requestAnimationFrame(() => {
        const channel = new MessageChannel();
        channel.port1.onmessage = () => store.__edits.push(performance.now() - start);
        channel.port2.postMessage(0);
      });
    },
    true,
  );
}

async function setField(page: Page, selector: string, text: string): Promise<void> {
  await page.$eval(selector, (field) => {
    // Number fields have no text selection to type over.
    (field as HTMLInputElement).value = "";
    (field as HTMLInputElement).focus();
  });
  await page.keyboard.type(text);
  await page.keyboard.press("Enter");
}

async function edits(page: Page, selector: string): Promise<number[]> {
  await page.bringToFront();
  await page.evaluate(installEditMeter);
  for (let at = 0; at < kEdits; ++at) {
    await setField(page, selector, (20 + (at % 20) + (at % 7) / 10).toFixed(1));
    await sleep(16);
  }
  await until("the last edit's frame", () => page.evaluate((count) => ((window as unknown as { __edits: number[] }).__edits.length >= count ? true : undefined), kEdits));
  return page.evaluate(() => (window as unknown as { __edits: number[] }).__edits);
}

async function main() {
  const before = loadavg()[0] ?? Number.NaN;
  const chromium = await launchChromium();
  const site = await startStaticServer(distDir(), cspHeader("release"));
  const anchorSite = await startStaticServer(await cellsAnchorSite(kAnchorRows, kAnchorCols), cspHeader("release"));
  try {
    const page = await chromium.browser.newPage();
    await page.setViewport({ width: 1400, height: 1000 });
    await openToolsPage(page, site.origin, "gt7");
    await page.waitForSelector('[name="laps"]');
    await page.select('[name="strategy-session"]', "");
    const fields: [string, string][] = [
      ["laps", "1000"],
      ["strategy-lapTime", "1:30.000"],
      ["perLap", "2"],
      ["tank", "100"],
    ];
    for (const [name, text] of fields) {
      await setField(page, `[data-tool="strategy"] [name="${name}"]`, text);
      await sleep(100);
    }
    const stints = await until("the 21-stint plan", () =>
      page.evaluate(() => {
        const rows = Array.from(document.querySelectorAll('[data-table="scenarios"] tr[data-stops]')).map((row) => Number((row as HTMLElement).dataset.stops) + 1);
        return rows.length === 3 ? rows : undefined;
      }),
    );
    if (stints[0] !== 21) throw new Error(`the planner shows plans of ${stints.join(", ")} stints, not 21, 22 and 23`);
    const own = await edits(page, '[name="pitLossSeconds"]');
    // The plan shown took the last edit: 20 stops of 39.3 s.
    const shown = await page.$eval('[data-strategy="plan"] p', (line) => (line as HTMLElement).innerText);

    const anchorPage = await chromium.browser.newPage();
    await anchorPage.setViewport({ width: 1400, height: 1000 });
    await anchorPage.goto(`${anchorSite.origin}/`);
    const bare = await edits(anchorPage, "#field");
    const after = loadavg()[0] ?? Number.NaN;
    const figures = { own: { p50: quantile(own, 0.5), p95: quantile(own, 0.95) }, bare: { p50: quantile(bare, 0.5), p95: quantile(bare, 0.95) } };
    console.log(
      `Tools page in Chromium: the planner's plans of ${stints.join(", ")} stints, ${kEdits} edits of the pit loss with Enter, the plan then ${shown} (load average ${before.toFixed(2)} → ${after.toFixed(2)} on ${cpus().length} cores)`,
    );
    console.table([
      { measure: "Enter → end of the next frame", page: "Tools", p50Ms: figures.own.p50.toFixed(2), p95Ms: figures.own.p95.toFixed(2) },
      { measure: "Enter → end of the next frame", page: `anchor (${kAnchorRows * kAnchorCols} cells)`, p50Ms: figures.bare.p50.toFixed(2), p95Ms: figures.bare.p95.toFixed(2) },
    ]);
    const ratio = figures.own.p95 / figures.bare.p95;
    const met = ratio <= kFactor;
    console.log(`edit p95 against the anchor: ${ratio.toFixed(2)} (goal ≤ ${kFactor}) ${met ? "met" : "MISSED"}`);
    if (!met) process.exitCode = 1;
  } finally {
    await chromium.close();
    await site.close();
    await anchorSite.close();
  }
}

main().catch((error: unknown) => {
  console.error(error);
  process.exitCode = 1;
});

// The session report view in Chromium on a fake back end: a 60-lap report with 12 braking
// zones, from the `session_report` answer to the first frame that shows the report, against an
// anchor page inserting the same elements with the same texts (bench/anchor.ts, the tree
// anchor) in the same run. Goal: the median within 2 × the anchor's. Load average printed
// beside; the ratio comes last.
import { cpus, loadavg } from "node:os";

import type { Page } from "puppeteer-core";

import { launchChromium } from "../tests/support/chromium";
import { installFakeBridge } from "../tests/support/fake_bridge";
import { cspHeader } from "../tests/support/policy";
import { distDir } from "../tests/support/policy_probe";
import { kReportSessionId, kSessionReport } from "../tests/support/report_answers";
import { reportAnswers } from "../tests/support/report_probe";
import { startStaticServer } from "../tests/support/static_server";
import { sleep } from "../tests/support/waiting";
import { treeAnchorSite } from "./anchor";

const kLaps = 60;
const kZones = 12;
const kRuns = 30;
const kWarmUp = 5;
const kGoalRatio = 2;

const kKinds = ["brakeLater", "carryMoreSpeed", "earlierThrottle", "harderInitialBrake", "lockups", "sectionLoss"];

// The captured report grown to 60 laps and 12 zones, two findings a zone and the usual notes.
export function bigReport(): Record<string, unknown> {
  const zoneTemplate = (kSessionReport.zones as Record<string, unknown>[])[1] as Record<string, unknown>;
  const zones = Array.from({ length: kZones }, (_, at) => ({
    ...zoneTemplate,
    zone: at + 1,
    startM: 250 + at * 420,
    bestLap: 1 + (at % kLaps),
    bestStartFraction: (at + 0.5) / kZones,
    typicalLossMs: 20 + at * 7,
    lockupLaps: at % 4,
  }));
  const laps = Array.from({ length: kLaps }, (_, at) => ({
    lap: at + 1,
    lapId: `lap-${at + 1}`,
    timeMs: 90_000 + ((at * 373) % 1900),
    valid: at % 9 !== 4,
    lossMs: at % 9 === 4 ? null : ((at * 373) % 1900) + 12,
  }));
  const findings = zones.flatMap((zone, at) =>
    [0, 1].map((k) => ({
      kind: kKinds[(at + k) % kKinds.length],
      zone: zone.zone,
      gainMs: 40 + ((at * 53 + k * 17) % 400),
      values: { m: 8 + at, kmh: 4 + k, typicalKmh: 120, bestKmh: 126, typicalPct: 80, bestPct: 95, laps: 3, of: kLaps, bestLap: 1 },
    })),
  );
  return {
    ...kSessionReport,
    bestLap: { lap: 1, lapId: "lap-1", timeMs: 90_000 },
    validLaps: laps.filter((lap) => lap.valid).length,
    lapsAnalysed: kLaps,
    laps,
    zones,
    findings: [...findings, { kind: "theoreticalBest", zone: null, gainMs: 640, values: { theoreticalMs: 89_360 } }],
  };
}

const percentile = (sorted: number[], p: number) => sorted[Math.min(sorted.length - 1, Math.floor(p * sorted.length))] ?? Number.NaN;
const median = (values: number[]) =>
  percentile(
    [...values].sort((a, b) => a - b),
    0.5,
  );

// Runs in the page: expands the row and answers the ms from the `session_report` request
// (answered at once by the fake bridge) to the first task after the frame that shows the
// report's last lap row.
function expandAndTime(args: { session: string; lastLap: number }): Promise<number> {
  return new Promise((done, fail) => {
    const calls = window.__fakeBridge.calls;
    const before = calls.length;
    const selector = `[data-view="report"] [data-part="losses"] tr[data-lap="${args.lastLap}"]`;
    const painted = () => {
      const call = calls.slice(before).find((entry) => entry.method === "session_report");
      if (!call) return fail(new Error("no session_report request"));
      requestAnimationFrame(() => {
        const channel = new MessageChannel();
        channel.port1.onmessage = () => done(performance.now() - call.at);
        channel.port2.postMessage(0);
      });
    };
    const observer = new MutationObserver(() => {
      if (document.querySelector(selector) === null) return;
      observer.disconnect();
      painted();
    });
    observer.observe(document.body, { subtree: true, childList: true });
    (document.querySelector(`tr[data-session="${args.session}"] [data-action="expand"]`) as HTMLElement).click();
  });
}

// Runs in the page: the report view as a tree of [tag, attributes, children or text] and the
// page's style sheets as text.
function capture(): { tree: unknown; css: string; elements: number } {
  const walk = (node: Node): unknown => {
    if (node.nodeType === Node.TEXT_NODE) return node.textContent ?? "";
    const element = node as Element;
    const attrs: Record<string, string> = {};
    for (const attr of Array.from(element.attributes)) attrs[attr.name] = attr.value;
    return [
      element.tagName.toLowerCase(),
      attrs,
      Array.from(element.childNodes)
        .filter((child) => child.nodeType === Node.ELEMENT_NODE || child.nodeType === Node.TEXT_NODE)
        .map(walk),
    ];
  };
  const css = Array.from(document.styleSheets)
    .flatMap((sheet) => Array.from(sheet.cssRules).map((rule) => rule.cssText))
    .join("\n");
  const view = document.querySelector('[data-view="report"]') as Element;
  return { tree: walk(view), css, elements: view.querySelectorAll("*").length + 1 };
}

async function measurePage(page: Page): Promise<number[]> {
  const times: number[] = [];
  const row = `tr[data-session="${kReportSessionId}"] [data-action="expand"]`;
  for (let run = 0; run < kRuns + kWarmUp; ++run) {
    const ms = await page.evaluate(expandAndTime, { session: kReportSessionId, lastLap: kLaps });
    if (run >= kWarmUp) times.push(ms);
    await sleep(150);
    // Closed again, so the next run opens a new block that asks for the report again.
    await page.click(row);
    await page.waitForSelector('[data-block="session-analysis"]', { hidden: true });
    await sleep(50);
  }
  return times;
}

async function measureAnchor(page: Page): Promise<number[]> {
  const times: number[] = [];
  for (let run = 0; run < kRuns + kWarmUp; ++run) {
    await page.evaluate(() => (window as unknown as { __leave: () => void }).__leave());
    await sleep(30);
    const ms = await page.evaluate(() => (window as unknown as { __render: () => Promise<number> }).__render());
    if (run >= kWarmUp) times.push(ms);
  }
  return times;
}

async function main() {
  const before = loadavg()[0] ?? Number.NaN;
  const chromium = await launchChromium();
  const site = await startStaticServer(distDir(), cspHeader("release"));
  try {
    const page = await chromium.browser.newPage();
    await page.setViewport({ width: 1600, height: 1000 });
    // No lap trace: the study alongside shows its note, so the figure is the report's own.
    await page.evaluateOnNewDocument(installFakeBridge, { ...reportAnswers({ report: bigReport() }), lap_trace: null });
    await page.goto(`${site.origin}/`);
    await page.waitForSelector('[data-tour="nav-sessions"]', { timeout: 15_000 });
    await page.evaluate(() => (document.querySelector('[data-tour="nav-sessions"]') as HTMLElement).click());
    await page.waitForSelector(`tr[data-session="${kReportSessionId}"]`, { timeout: 15_000 });
    // The block's chunk is fetched on the first opening; the runs measure later ones.
    await sleep(500);
    const own = await measurePage(page);
    await page.click(`tr[data-session="${kReportSessionId}"] [data-action="expand"]`);
    await page.waitForSelector(`[data-view="report"] [data-part="losses"] tr[data-lap="${kLaps}"]`);
    const { tree, css, elements } = await page.evaluate(capture);
    await page.close();

    const anchorSite = await startStaticServer(await treeAnchorSite(tree, css), cspHeader("release"));
    const anchorPage = await chromium.browser.newPage();
    await anchorPage.setViewport({ width: 1600, height: 1000 });
    await anchorPage.goto(`${anchorSite.origin}/`);
    const anchor = await measureAnchor(anchorPage);
    await anchorSite.close();

    const after = loadavg()[0] ?? Number.NaN;
    const ownMs = median(own);
    const anchorMs = median(anchor);
    const ratio = ownMs / anchorMs;
    console.log(
      `Session report view in Chromium: ${kLaps} laps, ${kZones} zones, ${elements} elements, ${kRuns} runs each (load average ${before.toFixed(2)} → ${after.toFixed(2)} on ${cpus().length} cores)`,
    );
    console.table([
      {
        what: "answer to first render",
        pageMedianMs: ownMs.toFixed(2),
        anchorMedianMs: anchorMs.toFixed(2),
        pageP95Ms: percentile(
          [...own].sort((a, b) => a - b),
          0.95,
        ).toFixed(2),
        ratio: ratio.toFixed(2),
      },
    ]);
    const met = ownMs <= kGoalRatio * anchorMs;
    console.log(`report view: ${ownMs.toFixed(2)} ms against the anchor's ${anchorMs.toFixed(2)} ms, ratio ${ratio.toFixed(2)} (goal ≤ ${kGoalRatio}): ${met ? "met" : "missed"}`);
    if (!met) process.exitCode = 1;
  } finally {
    await chromium.close();
    await site.close();
  }
}

main().catch((error: unknown) => {
  console.error(error);
  process.exitCode = 1;
});

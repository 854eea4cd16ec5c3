// The editor panels in Chromium, each beside an anchor page of ./anchor in the same run:
// - the node panel's first render for the race screen's gear widget (the Properties tab shown
//   with the widget selected, to the first task after its rendering), median of 15, against the
//   anchor inserting as many elements with the same texts; goal: within twice the anchor's;
// - the value colour changed through the panel's picker on every animation frame for 10 s
//   (the commit, the widget rebuilt on the canvas, layout and paint), p95 against the anchor
//   replacing a subtree of the widget's element count and setting one colour per frame; goal:
//   within twice the anchor's.
// Absolute figures and the load average are printed beside; the colour change's ratio last.
// Exit 1 on a miss.
import { cpus, loadavg } from "node:os";

import type { Page } from "puppeteer-core";

import type { DashboardDocument } from "../src/dashboard/document/types";
import { defaultDashboard } from "../src/dashboard/templates";
import { launchChromium } from "../tests/support/chromium";
import { installFakeBridge } from "../tests/support/fake_bridge";
import { percentile } from "../tests/support/frame_timing";
import { cspHeader } from "../tests/support/policy";
import { distDir } from "../tests/support/policy_probe";
import { startStaticServer } from "../tests/support/static_server";
import { sleep } from "../tests/support/waiting";
import { panelAnchorSite } from "./anchor";

const kRenders = 15;
const kFrames = 600;
const kGoalRatio = 2;
const kSettings = JSON.stringify({ wizardDone: true, termsAccepted: 2, tourDone: 1, game: "gt7", gameAuto: false });

const median = (values: number[]) =>
  percentile(
    [...values].sort((a, b) => a - b),
    0.5,
  );
const p95 = (values: number[]) =>
  percentile(
    [...values].sort((a, b) => a - b),
    0.95,
  );

// Shows the Properties tab from the Layers tab: the time to the first task after rendering, and
// the panel's elements with their own texts.
function firstRender(): Promise<{ ms: number; texts: string[] }> {
  const tabs = document.querySelectorAll<HTMLButtonElement>('.ed-tabs [role="tab"]');
  return new Promise((done) => {
    tabs[1]?.click();
    requestAnimationFrame(() =>
      setTimeout(() => {
        const start = performance.now();
        tabs[0]?.click();
        const channel = new MessageChannel();
        channel.port1.onmessage = () => {
          const ms = performance.now() - start;
          const body = document.querySelector('[data-panel="node"]');
          const texts = Array.from(body?.querySelectorAll("*") ?? [], (element) =>
            Array.from(element.childNodes)
              .filter((child) => child.nodeType === 3)
              .map((child) => child.textContent)
              .join(""),
          );
          done({ ms, texts });
        };
        requestAnimationFrame(() => channel.port2.postMessage(0));
      }, 0),
    );
  });
}

// Sets the value colour through the picker on every animation frame; each frame's time from
// the change to the first task after its rendering.
function colourFrames(frames: number): Promise<number[]> {
  const input = document.querySelector<HTMLInputElement>('[data-field="valueColor"] input[type="color"]');
  return new Promise((done) => {
    const times: number[] = [];
    let tick = 0;
    const frame = () => {
      const start = performance.now();
      if (input) {
        input.value = `#${(0x100000 + ((tick * 2654435) & 0xefffff)).toString(16)}`;
        input.dispatchEvent(new Event("input", { bubbles: true }));
      }
      tick += 1;
      const channel = new MessageChannel();
      channel.port1.onmessage = () => {
        times.push(performance.now() - start);
        if (times.length >= frames) done(times);
        else requestAnimationFrame(frame);
      };
      channel.port2.postMessage(0);
    };
    requestAnimationFrame(frame);
  });
}

async function editorPage(page: Page, origin: string, doc: DashboardDocument, gearId: string): Promise<void> {
  await page.setViewport({ width: 1920, height: 1080 });
  await page.evaluateOnNewDocument(installFakeBridge, { load_app_settings: kSettings, load_document: JSON.stringify(doc) } as never);
  await page.goto(`${origin}/`);
  await page.waitForFunction(() => document.documentElement.dataset.ready === "1", { timeout: 20_000 });
  await page.click('[data-tour="nav-editor"]');
  await page.waitForSelector(".ed-stage .w-frame", { timeout: 15_000 });
  await page.evaluate(() => document.querySelectorAll<HTMLButtonElement>('.ed-tabs [role="tab"]')[1]?.click());
  await page.waitForSelector(`[data-layer="${gearId}"]`);
  await page.click(`[data-layer="${gearId}"]`);
  await sleep(500);
}

async function main() {
  const before = loadavg()[0] ?? Number.NaN;
  const doc = defaultDashboard("en", "gt7");
  const gear = doc.screens[0]?.nodes.find((node) => node.type === "gear.large");
  if (!gear) throw new Error("the race screen has no gear widget");
  const site = await startStaticServer(distDir(), cspHeader("release"));
  const anchor = await startStaticServer(await panelAnchorSite(), cspHeader("release"));
  const chromium = await launchChromium();
  try {
    const page = await chromium.browser.newPage();
    await editorPage(page, site.origin, doc, gear.id);
    const renders: number[] = [];
    let texts: string[] = [];
    for (let at = 0; at < kRenders; ++at) {
      const one = await page.evaluate(firstRender);
      renders.push(one.ms);
      texts = one.texts;
      await sleep(50);
    }
    const widgetElements = await page.$eval(`.ed-stage .w-frame[data-node="${gear.id}"]`, (frame) => frame.querySelectorAll("*").length + 1);
    await sleep(300);
    const colour = await page.evaluate(colourFrames, kFrames);

    const bare = await chromium.browser.newPage();
    await bare.goto(`${anchor.origin}/`);
    await bare.waitForSelector("#host");
    const anchorRenders: number[] = [];
    for (let at = 0; at < kRenders; ++at) {
      anchorRenders.push(await bare.evaluate((list) => (window as unknown as { __insertTexts: (t: string[]) => Promise<number> }).__insertTexts(list), texts));
      await sleep(50);
    }
    const anchorColour = await bare.evaluate(
      (count, frames) => (window as unknown as { __replaceSubtree: (c: number, f: number) => Promise<number[]> }).__replaceSubtree(count, frames),
      widgetElements,
      kFrames,
    );
    const after = loadavg()[0] ?? Number.NaN;

    console.log(`editor panels in Chromium (load average ${before.toFixed(2)} → ${after.toFixed(2)} on ${cpus().length} cores)`);
    const renderRatio = median(renders) / median(anchorRenders);
    console.table([
      {
        measure: `node panel first render (${texts.length} elements)`,
        editorMs: median(renders).toFixed(2),
        anchorMs: median(anchorRenders).toFixed(2),
        ratio: renderRatio.toFixed(2),
      },
      {
        measure: `value colour at 60 Hz, p50 (${widgetElements} widget elements)`,
        editorMs: median(colour).toFixed(2),
        anchorMs: median(anchorColour).toFixed(2),
        ratio: (median(colour) / median(anchorColour)).toFixed(2),
      },
    ]);
    console.log(`first render median ratio ${renderRatio.toFixed(2)} against the goal of ${kGoalRatio}: ${renderRatio <= kGoalRatio ? "met" : "missed"}`);
    const colourRatio = p95(colour) / p95(anchorColour);
    console.log(
      `value colour change p95 ratio ${colourRatio.toFixed(2)} (editor ${p95(colour).toFixed(2)} ms, anchor ${p95(anchorColour).toFixed(2)} ms, ${colour.length} frames each) against the goal of ${kGoalRatio}: ${colourRatio <= kGoalRatio ? "met" : "missed"}`,
    );
    if (!(renderRatio <= kGoalRatio) || !(colourRatio <= kGoalRatio)) process.exitCode = 1;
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

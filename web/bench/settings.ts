// The Settings page in Chromium: its first render (from the navigation button's click to the
// first task after the next frame's rendering, the page's module already loaded) and one search
// keystroke over all sections (the query "p" typed, then cleared), each beside an anchor page
// that builds the same elements with the same texts, or reads the sections' texts and shows
// and hides the same sections, under the same style sheet. Goal: each median within twice the
// anchor's. Absolute figures and the load average printed; the first render's ratio last.
// Exit 1 on a miss.
import { cpus, loadavg } from "node:os";

import type { Page } from "puppeteer-core";

import { launchChromium } from "../tests/support/chromium";
import { installFakeBridge } from "../tests/support/fake_bridge";
import { percentile } from "../tests/support/frame_timing";
import { cspHeader } from "../tests/support/policy";
import { distDir } from "../tests/support/policy_probe";
import { startStaticServer } from "../tests/support/static_server";
import { sleep } from "../tests/support/waiting";
import { treeAnchorSite } from "./anchor";

const kRuns = 40;
const kGoalRatio = 2;
const kSettings = JSON.stringify({ wizardDone: true, termsAccepted: 2, tourDone: 1, game: "gt7", gameAuto: false, technical: true });

// Runs in the page: the time from `action` to the first task after the next frame's rendering.
function timeTo(action: "render" | "search" | "clear"): Promise<number> {
  return new Promise((done) => {
    const start = performance.now();
    if (action === "render") (document.querySelector('[data-tour="nav-settings"]') as HTMLElement).click();
    else {
      const field = document.querySelector(".settings-search") as HTMLInputElement;
      field.value = action === "search" ? "p" : "";
      field.dispatchEvent(new Event("input", { bubbles: true }));
    }
    requestAnimationFrame(() => {
      const channel = new MessageChannel();
      channel.port1.onmessage = () => done(performance.now() - start);
      channel.port2.postMessage(0);
    });
  });
}

// Runs in the page: the settings page as a tree of [tag, attributes, children or text], the
// hidden sections after the query "p", and the page's style sheets as text.
function capture(): { tree: unknown; css: string } {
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
  return { tree: walk(document.querySelector(".settings-page") as Element), css };
}

const median = (values: number[]) =>
  percentile(
    [...values].sort((a, b) => a - b),
    0.5,
  );

// Runs in the page: the groups, sections and section bodies hidden now.
function hiddenPlaces(): string[] {
  return Array.from(document.querySelectorAll<HTMLElement>(".settings-page [data-group][hidden], .settings-page [data-section][hidden], .settings-page [data-body][hidden]")).map(
    (place) =>
      place.dataset.group !== undefined ? `group:${place.dataset.group}` : place.dataset.section !== undefined ? `section:${place.dataset.section}` : `body:${place.dataset.body}`,
  );
}

async function measurePage(page: Page): Promise<{ render: number[]; search: number[]; hidden: string[]; cleared: string[] }> {
  const render: number[] = [];
  const search: number[] = [];
  const leave = () => page.evaluate(() => (document.querySelector('[data-tour="nav-tools"]') as HTMLElement).click());
  for (let run = 0; run < kRuns + 5; ++run) {
    await leave();
    await page.waitForSelector(".page-placeholder, [data-page='tools']");
    await sleep(30);
    const ms = await page.evaluate(timeTo, "render" as const);
    if (run >= 5) render.push(ms);
    await page.waitForSelector(".settings-page");
  }
  let hidden: string[] = [];
  let cleared: string[] = [];
  for (let run = 0; run < kRuns + 5; ++run) {
    if (run === 0) cleared = await page.evaluate(hiddenPlaces);
    const typed = await page.evaluate(timeTo, "search" as const);
    if (run === 0) hidden = await page.evaluate(hiddenPlaces);
    await sleep(20);
    const back = await page.evaluate(timeTo, "clear" as const);
    await sleep(20);
    if (run >= 5) search.push(typed, back);
  }
  return { render, search, hidden, cleared };
}

async function measureAnchor(page: Page, hidden: string[], cleared: string[]): Promise<{ render: number[]; search: number[] }> {
  const render: number[] = [];
  const search: number[] = [];
  for (let run = 0; run < kRuns + 5; ++run) {
    await page.evaluate(() => (window as unknown as { __leave: () => void }).__leave());
    await sleep(30);
    const ms = await page.evaluate(() => (window as unknown as { __render: () => Promise<number> }).__render());
    if (run >= 5) render.push(ms);
  }
  for (let run = 0; run < kRuns + 5; ++run) {
    const typed = await page.evaluate((list) => (window as unknown as { __search: (h: string[]) => Promise<number> }).__search(list), hidden);
    await sleep(20);
    const back = await page.evaluate((list) => (window as unknown as { __search: (h: string[]) => Promise<number> }).__search(list), cleared);
    await sleep(20);
    if (run >= 5) search.push(typed, back);
  }
  return { render, search };
}

async function main() {
  const before = loadavg()[0] ?? Number.NaN;
  const chromium = await launchChromium();
  const site = await startStaticServer(distDir(), cspHeader("release"));
  try {
    const page = await chromium.browser.newPage();
    await page.setViewport({ width: 1600, height: 1000 });
    await page.evaluateOnNewDocument(installFakeBridge, { load_app_settings: kSettings });
    await page.goto(`${site.origin}/`);
    await page.waitForSelector("html[data-ready='1']", { timeout: 15_000 });
    await sleep(2500);
    await page.evaluate(() => (document.querySelector('[data-tour="nav-settings"]') as HTMLElement).click());
    await page.waitForSelector(".settings-page", { timeout: 15_000 });
    await sleep(500);
    const own = await measurePage(page);
    const { tree, css } = await page.evaluate(capture);
    const sections = await page.$$eval(".settings-section", (list) => list.length);
    const elements = await page.$$eval(".settings-page *", (list) => list.length);
    await page.close();

    const anchorSite = await startStaticServer(await treeAnchorSite(tree, css), cspHeader("release"));
    const anchorPage = await chromium.browser.newPage();
    await anchorPage.setViewport({ width: 1600, height: 1000 });
    await anchorPage.goto(`${anchorSite.origin}/`);
    const anchor = await measureAnchor(anchorPage, own.hidden, own.cleared);
    await anchorSite.close();

    const after = loadavg()[0] ?? Number.NaN;
    const rows = [
      {
        what: "first render",
        page: median(own.render),
        anchor: median(anchor.render),
        p95Page: percentile(
          [...own.render].sort((a, b) => a - b),
          0.95,
        ),
      },
      {
        what: "search keystroke",
        page: median(own.search),
        anchor: median(anchor.search),
        p95Page: percentile(
          [...own.search].sort((a, b) => a - b),
          0.95,
        ),
      },
    ];
    console.log(
      `Settings page in Chromium: ${sections} sections, ${elements} elements, ${kRuns} runs each (load average ${before.toFixed(2)} → ${after.toFixed(2)} on ${cpus().length} cores)`,
    );
    console.table(
      rows.map((row) => ({
        what: row.what,
        pageMedianMs: row.page.toFixed(2),
        anchorMedianMs: row.anchor.toFixed(2),
        pageP95Ms: row.p95Page.toFixed(2),
        ratio: (row.page / row.anchor).toFixed(2),
      })),
    );
    let met = true;
    for (const row of [...rows].reverse()) {
      const ok = row.page <= kGoalRatio * row.anchor;
      met &&= ok;
      console.log(
        `${row.what}: ${row.page.toFixed(2)} ms against the anchor's ${row.anchor.toFixed(2)} ms, ratio ${(row.page / row.anchor).toFixed(2)} (goal ≤ ${kGoalRatio}): ${ok ? "met" : "missed"}`,
      );
    }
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

// The release page's first start in Chromium with the fake desktop bridge: welcome, terms,
// wizard (a GT7 connect), the tour to its end; then the Settings page: each group, the log
// export, the problem report without and with a maker host, the data reset after its
// confirmation; and the main window's toasts and notifications for each notice kind.
import { mkdir } from "node:fs/promises";
import { dirname } from "node:path";

import type { Browser, Page } from "puppeteer-core";

import { launchChromium } from "./chromium";
import { lapPayload } from "./event_payloads";
import { type FakeBridgeRecord, installFakeBridge } from "./fake_bridge";
import { cspHeader } from "./policy";
import { screenshotPath } from "./policy_probe";
import { startStaticServer } from "./static_server";
import { sleep, until } from "./waiting";

export interface FirstRunReport {
  firstRun: string[];
  tourReturnedTo: string;
  tourSteps: number;
  stored: { wizardDone: unknown; termsAccepted: unknown; tourDone: unknown };
  // The requests of the wizard's GT7 connect, in order, and the engine command it sent.
  connectRequests: string[];
  connectLive: unknown;
  logSaved: string;
  reportWithoutHost: string;
  reportWithHost: string;
  resetAsked: boolean;
  resetReloaded: boolean;
  groups: string[];
  // With technical mode off: whether the derived-telemetry section is there, and whether the
  // anti-aliasing option sits under "More options".
  technicalOff: { derived: boolean; antialiasUnderMore: boolean };
  technicalOn: { derived: boolean };
  screenshots: string[];
  consoleErrors: string[];
}

export interface NoticeReport {
  toasts: Record<string, string>;
  // The Settings page's PlayStation field after a playStationFound notice.
  psIpField: string;
  notified: { title: string; body: string }[];
  visibleNotified: number;
  reportFragment: string;
}

const kAppInfo = {
  appVersion: "0.7.0",
  platform: "windows",
  channelCount: 258,
  carCount: 562,
  carDatabaseVersion: "2026.10",
  dataDir: "C:\\Users\\driver\\AppData\\Roaming\\com.varnell.app",
  protocolSupport: [
    { packet: "A", size: 296, supported: true },
    { packet: "B", size: 316, supported: true },
    { packet: "~", size: 344, supported: true },
    { packet: "C", size: 420, supported: false },
  ],
};

function bridgeAnswers(makerHost: string, firstRun: boolean): Record<string, unknown> {
  return {
    __firstRun: firstRun,
    app_info: kAppInfo,
    deployment_info: { makerHost, version: "0.7.0", gt7Dataset: "", worldDataset: "", onlineEndpoint: "" },
    diagnostic_log: "2026-12-27 10:00:00 info start\n",
    save_text_file: { saved: true, path: "C:\\Users\\driver\\varnell-app-log.txt" },
    local_addresses: ["192.168.0.5"],
    list_monitors: [
      { index: 0, name: "DELL U2720Q", width: 3840, height: 2160, primary: true },
      { index: 1, name: "LG 27GL850", width: 2560, height: 1440, primary: false },
    ],
    notify_permission: true,
    notify: null,
    reset_app_data: null,
    open_bug_report: null,
  };
}

const calls = (page: Page) => page.evaluate(() => window.__fakeBridge.calls) as Promise<FakeBridgeRecord[]>;
const click = (page: Page, selector: string) =>
  page.evaluate((s) => {
    const element = document.querySelector<HTMLElement>(s);
    if (!element) throw new Error(`no ${s}`);
    element.click();
  }, selector);

async function shoot(page: Page, name: string, shots: string[]): Promise<void> {
  const path = screenshotPath(name);
  await mkdir(dirname(path), { recursive: true });
  await page.screenshot({ path: path as `${string}.png` });
  shots.push(path);
}

async function newPage(browser: Browser, origin: string, extra: Record<string, unknown>, consoleErrors: string[]): Promise<Page> {
  const page = await browser.newPage();
  await page.setViewport({ width: 1400, height: 900 });
  page.on("console", (message) => {
    if (message.type() === "error") consoleErrors.push(message.text());
  });
  page.on("pageerror", (error) => consoleErrors.push(String(error)));
  await page.evaluateOnNewDocument(installFakeBridge, extra);
  // The page's visibility as the test sets it, for the notifications.
  await page.evaluateOnNewDocument(() => {
    (window as unknown as { __hidden: boolean }).__hidden = false;
    Object.defineProperty(document, "visibilityState", { get: () => ((window as unknown as { __hidden: boolean }).__hidden ? "hidden" : "visible") });
  });
  await page.goto(`${origin}/`);
  await page.waitForSelector("html[data-ready='1']", { timeout: 15_000 });
  return page;
}

const dialog = (page: Page) => page.evaluate(() => document.querySelector("[data-dialog]")?.getAttribute("data-dialog") ?? "");
const shellPage = (page: Page) => page.evaluate(() => document.querySelector("main.shell")?.getAttribute("data-page") ?? "");
const lastSettings = async (page: Page) => {
  const saved = (await calls(page)).filter((c) => c.method === "save_app_settings").at(-1);
  return JSON.parse((saved?.params as { json?: string } | undefined)?.json ?? "{}") as Record<string, unknown>;
};

async function walkFirstRun(page: Page, shots: string[]) {
  const seen: string[] = [];
  seen.push(await until("the welcome", async () => ((await dialog(page)) === "welcome" ? "welcome" : undefined)));
  await sleep(2300); // the splash has left
  await shoot(page, "first-run-welcome", shots);
  await click(page, '[data-action="connect-game"]');
  seen.push(await until("the terms", async () => ((await dialog(page)) === "terms" ? "terms" : undefined)));
  await click(page, '[data-action="toggle-terms"]');
  await shoot(page, "first-run-terms", shots);
  await click(page, '[data-field="agree"]');
  await click(page, '[data-action="accept"]');
  seen.push(await until("the wizard", async () => ((await dialog(page)) === "wizard" ? "wizard" : undefined)));
  await shoot(page, "first-run-wizard-1", shots);
  await click(page, '[data-dialog="wizard"] [data-action="continue"]');
  await page.waitForSelector('[data-dialog="wizard"] [data-field="psIp"]');
  await page.type('[data-dialog="wizard"] [data-field="psIp"]', " 192.168.0.10 ");
  const before = (await calls(page)).length;
  await shoot(page, "first-run-wizard-2", shots);
  await click(page, '[data-dialog="wizard"] [data-action="connect"]');
  const connectLive = await until("connectLive", async () => {
    const sent = (await calls(page)).find((c) => c.method === "engine_command" && (c.params as { cmd?: { type?: string } }).cmd?.type === "connectLive");
    return sent ? (sent.params as { cmd: Record<string, unknown> }).cmd : undefined;
  });
  const connectRequests = (await calls(page))
    .slice(before)
    .map((c) => (c.method === "engine_command" ? `engine_command ${(c.params as { cmd?: { type?: string } }).cmd?.type}` : (c.method ?? c.command)))
    .filter((name) => name !== "log");
  await click(page, '[data-dialog="wizard"] [data-action="continue"]');
  await page.waitForSelector('[data-dialog="wizard"] [data-step="3"]');
  await shoot(page, "first-run-wizard-3", shots);
  await click(page, '[data-dialog="wizard"] [data-action="continue"]');
  const startPage = await shellPage(page);
  seen.push(await until("the tour", async () => ((await page.$(".tour")) ? "tour" : undefined)));
  await shoot(page, "first-run-tour-1", shots);
  let steps = 1;
  for (; steps < 12; ++steps) {
    await page.keyboard.press("ArrowRight");
    await sleep(120);
    if (steps === 9) {
      await page.waitForSelector('[data-tour-step="connection"]');
      await sleep(300);
      await shoot(page, "first-run-tour-connection", shots);
    }
  }
  await page.keyboard.press("ArrowRight");
  await until("the tour's end", async () => ((await page.$(".tour")) ? undefined : true));
  const tourReturnedTo = await until("the starting page", async () => {
    const now = await shellPage(page);
    return now === startPage ? now : undefined;
  });
  const stored = await until("the stored first run", async () => {
    const s = await lastSettings(page);
    return s.tourDone === 1 ? { wizardDone: s.wizardDone, termsAccepted: s.termsAccepted, tourDone: s.tourDone } : undefined;
  });
  return { seen, connectLive, connectRequests, tourReturnedTo, steps, stored };
}

async function openSettings(page: Page): Promise<void> {
  await page.evaluate(() => (document.querySelector('[data-tour="nav-settings"]') as HTMLElement | null)?.click());
  await page.waitForSelector(".settings-page", { timeout: 10_000 });
}

async function shootGroups(page: Page, shots: string[]): Promise<string[]> {
  const groups = await page.$$eval(".settings-group:not([hidden])", (list) => list.map((group) => (group as HTMLElement).dataset.group ?? ""));
  // Every section open, so each group's picture shows its controls.
  await page.evaluate(() => {
    for (const button of Array.from(document.querySelectorAll<HTMLButtonElement>(".settings-section h4 button[aria-expanded='false']"))) button.click();
  });
  await sleep(200);
  for (const group of groups) {
    const element = await page.$(`.settings-group[data-group="${group}"]`);
    const path = screenshotPath(`settings-group-${group}`);
    await element?.screenshot({ path: path as `${string}.png` });
    shots.push(path);
  }
  return groups;
}

async function reportFailure(page: Page): Promise<string> {
  await click(page, '.settings-top [data-action="report-problem"]');
  return until("the report's failure", () => page.evaluate(() => document.querySelector(".settings-top .report-failed")?.textContent ?? undefined));
}

export async function probeFirstRun(dist: string): Promise<FirstRunReport> {
  const site = await startStaticServer(dist, cspHeader("release"));
  const chromium = await launchChromium();
  const consoleErrors: string[] = [];
  const shots: string[] = [];
  try {
    const page = await newPage(chromium.browser, site.origin, bridgeAnswers("", true), consoleErrors);
    const walked = await walkFirstRun(page, shots);

    await openSettings(page);
    await shoot(page, "settings-page", shots);
    const technicalOff = await page.evaluate(() => ({
      derived: document.querySelector('[data-section="derived"]') !== null,
      antialiasUnderMore: document.querySelector('[data-setting="antialias"]')?.closest("details.more-options") !== null,
    }));
    await click(page, ".settings-top .toggle input");
    await page.waitForSelector('[data-section="derived"]');
    const technicalOn = { derived: true };
    const groups = await shootGroups(page, shots);
    await click(page, '[data-action="export-log"]');
    const logSaved = await until("the log's file", async () => {
      const saved = (await calls(page)).find((c) => c.method === "save_text_file");
      return saved ? String((saved.params as { defaultName?: string }).defaultName) : undefined;
    });
    const reportWithoutHost = await reportFailure(page);
    const opened = (await calls(page)).some((c) => c.method === "open_bug_report");
    if (opened) throw new Error("a report without a maker host was sent");
    await click(page, '[data-action="terms"]');
    await page.waitForSelector('[data-dialog="terms"]');
    await shoot(page, "terms-read", shots);
    await click(page, '[data-dialog="terms"] [data-action="close"]');

    await click(page, '[data-action="reset-data"]');
    await page.waitForSelector('[data-action="reset-confirm"]');
    const resetBefore = (await calls(page)).some((c) => c.method === "reset_app_data");
    const confirm = await page.$(".reset-confirm");
    const confirmShot = screenshotPath("settings-reset-confirm");
    await confirm?.screenshot({ path: confirmShot as `${string}.png` });
    shots.push(confirmShot);
    const reloaded = page.waitForNavigation({ timeout: 10_000 }).then(
      () => true,
      () => false,
    );
    await click(page, '[data-action="reset-confirm"]');
    const resetReloaded = await reloaded;
    await page.close();

    const hosted = await newPage(chromium.browser, site.origin, bridgeAnswers("maker.test", false), consoleErrors);
    await openSettings(hosted);
    await click(hosted, '.settings-top [data-action="report-problem"]');
    const reportWithHost = await until("the report's address", async () => {
      const sent = (await calls(hosted)).find((c) => c.method === "open_bug_report");
      return sent ? String((sent.params as { url?: string }).url) : undefined;
    });
    await hosted.close();
    return {
      firstRun: walked.seen,
      tourReturnedTo: walked.tourReturnedTo,
      tourSteps: walked.steps,
      stored: walked.stored,
      connectRequests: walked.connectRequests,
      connectLive: walked.connectLive,
      logSaved,
      reportWithoutHost,
      reportWithHost,
      resetAsked: !resetBefore,
      resetReloaded,
      groups,
      technicalOff,
      technicalOn,
      screenshots: shots,
      consoleErrors,
    };
  } finally {
    await chromium.close();
    await site.close();
  }
}

const toastText = (page: Page) => page.evaluate(() => Array.from(document.querySelectorAll(".toast > span:first-child")).map((span) => span.textContent ?? ""));

// Each notice kind pushed into a ready main window: the newest toast's text by kind, and what
// was notified while the window was hidden.
export async function probeNotices(dist: string): Promise<NoticeReport> {
  const site = await startStaticServer(dist, cspHeader("release"));
  const chromium = await launchChromium();
  const consoleErrors: string[] = [];
  try {
    const page = await newPage(chromium.browser, site.origin, bridgeAnswers("maker.test", false), consoleErrors);
    const notices: [string, unknown][] = [
      ["connected", { kind: "connected" }],
      ["connectionLost", { kind: "connectionLost" }],
      ["packetDetected", { kind: "packetDetected", packet: "TILDE" }],
      ["playStationFound", { kind: "playStationFound", ip: "192.168.0.10" }],
      ["playStationNotFound", { kind: "playStationNotFound" }],
      ["gameDetected", { kind: "gameDetected", game: "f1" }],
      ["sessionEnded", { kind: "sessionEnded", sessionId: "s1", laps: 7 }],
      ["recordingStarted", { kind: "recordingStarted", path: "a.rec" }],
      ["recordingStopped", { kind: "recordingStopped", path: "a.rec" }],
      ["error", { kind: "error", key: "error.saveBeforeClose", detail: "" }],
      ["trackLearned", { kind: "session", notice: { kind: "trackLearned", trackId: "t", name: "DEMO Circuit" } }],
      ["trackIdentified", { kind: "session", notice: { kind: "trackIdentified", trackId: "t", name: "Suzuka", probable: false } }],
      ["referenceUpdated", { kind: "session", notice: { kind: "referenceUpdated", lap: 3, timeMs: 95000 } }],
      ["lapCompleted", { kind: "session", notice: { kind: "lapCompleted", sessionId: "s1", lap: lapPayload({ number: 3, timeMs: 101874 }) } }],
    ];
    const toasts: Record<string, string> = {};
    for (const [name, notice] of notices) {
      await page.evaluate((d) => window.__fakeBridge.push(JSON.stringify({ t: "notice", d })), notice as never);
      toasts[name] = await until(`the ${name} toast`, async () => (await toastText(page)).at(-1));
      await page.evaluate(() => {
        for (const toast of Array.from(document.querySelectorAll<HTMLElement>(".toast"))) toast.click();
      });
      await sleep(50);
    }
    const visibleNotified = (await calls(page)).filter((c) => c.method === "notify").length;
    await page.evaluate(() => {
      (window as unknown as { __hidden: boolean }).__hidden = true;
    });
    for (const notice of [{ kind: "connectionLost" }, { kind: "connectionLost" }, { kind: "sessionEnded", sessionId: "s2", laps: 4 }])
      await page.evaluate((d) => window.__fakeBridge.push(JSON.stringify({ t: "notice", d })), notice as never);
    await sleep(300);
    const notified = (await calls(page)).filter((c) => c.method === "notify").map((c) => c.params as { title: string; body: string });
    // The error toast's report button carries its incident.
    await page.evaluate((d) => window.__fakeBridge.push(JSON.stringify({ t: "notice", d })), { kind: "error", key: "error.saveBeforeClose", detail: "" } as never);
    await page.waitForSelector('.toast [data-action="report-problem"]');
    await click(page, '.toast [data-action="report-problem"]');
    const reportFragment = await until("the error's report", async () => {
      const sent = (await calls(page)).find((c) => c.method === "open_bug_report");
      return sent ? new URL(String((sent.params as { url?: string }).url)).hash : undefined;
    });
    // gameDetected switched to F1 25: back to GT7 to see the found address in its field.
    await page.evaluate(() => (document.querySelector('[data-tour="nav-settings"]') as HTMLElement | null)?.click());
    await page.waitForSelector('.connection-panel [data-field="game"]');
    await page.select('.connection-panel [data-field="game"]', "gt7");
    const psIpField = await until("the PlayStation field", () =>
      page.evaluate(() => (document.querySelector('[data-field="psIp"]') as HTMLInputElement | null)?.value || undefined),
    );
    await page.close();
    if (consoleErrors.length > 0) throw new Error(`console errors: ${consoleErrors.join("; ")}`);
    return { toasts, psIpField, notified, visibleNotified, reportFragment };
  } finally {
    await chromium.close();
    await site.close();
  }
}

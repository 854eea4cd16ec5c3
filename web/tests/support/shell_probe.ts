// Opens the built page as the desktop app's first start (a fake bridge, game gt7 chosen
// automatically, no console address, no status from the engine) and reports what it sent and
// showed: the requests in order, the root's attributes, the detach button, the maintenance
// notice, the update banner, the persistence banner and the restore report, with screenshots.
import { mkdir } from "node:fs/promises";
import { dirname } from "node:path";

import type { Browser, Page } from "puppeteer-core";

import { launchChromium } from "./chromium";
import { installFakeBridge, type FakeBridgeRecord } from "./fake_bridge";
import { cspHeader } from "./policy";
import { screenshotPath } from "./policy_probe";
import { startStaticServer } from "./static_server";
import { sleep, until } from "./waiting";

export interface ShellRequest {
  what: string;
  params?: unknown;
  at: number;
}

export interface PaneReport {
  title: string;
  page: string;
  topBar: boolean;
  methods: string[];
  flushed: unknown;
  pitwallAfterClose: unknown;
  uncaught: unknown[];
  uiScale: string;
  noAa: boolean;
}

export interface ShellReport {
  pane: PaneReport;
  consoleErrors: string[];
  requests: ShellRequest[];
  lang: string;
  theme: string;
  detachWindow: unknown;
  pitwallSaved: unknown;
  inertAfterMaintenance: boolean;
  clickWhileInert: string;
  keyWhileInert: string;
  focusInNotice: boolean;
  updateBanner: string;
  persistenceBanner: string;
  restoreReport: string;
  scriptsAtReady: string[];
  scriptsLater: string[];
  restoreAfterReload: { retention: boolean; detectGame: boolean };
  screenshots: string[];
}

export const kFirstStartSettings = JSON.stringify({ retentionDays: 30, wizardDone: true, game: "gt7", gameAuto: true });

const calls = (page: Page) => page.evaluate(() => window.__fakeBridge.calls) as Promise<FakeBridgeRecord[]>;
const push = (page: Page, message: unknown) => page.evaluate((m) => window.__fakeBridge.push(m), message as never);
const text = (page: Page, selector: string) => page.evaluate((s) => (document.querySelector(s) as HTMLElement | null)?.innerText ?? "", selector);

function request(record: FakeBridgeRecord, start: number): ShellRequest {
  if (record.command === "subscribe") return { what: "subscribe", at: 0 };
  const params = record.params as Record<string, unknown> | undefined;
  const at = Math.round(record.at - start);
  if (record.method === "engine_command") {
    const { type, ...rest } = (params?.cmd ?? {}) as Record<string, unknown>;
    return { what: `engine_command ${String(type)}`, params: rest, at };
  }
  if (record.method === "save_document") return { what: "save_document", params: { game: params?.game }, at };
  return { what: record.method ?? record.command, params, at };
}

async function shoot(page: Page, name: string, shots: string[]): Promise<void> {
  const path = screenshotPath(name);
  await mkdir(dirname(path), { recursive: true });
  await page.screenshot({ path });
  shots.push(path);
}

// A pit-wall pane of the inspector: its title, what it sends, and its close handshake, which
// forgets it; also the log lines of an uncaught error and rejection.
async function probePane(browser: Browser, origin: string): Promise<PaneReport> {
  const page = await browser.newPage();
  await page.evaluateOnNewDocument(installFakeBridge, {
    app_info: { appVersion: "0.7.0", platform: "linux" },
    load_app_settings: JSON.stringify({ pitwall: { windows: ["inspector", "tools"], reopen: true }, uiScale: 1.25, antialias: false }),
  });
  await page.goto(`${origin}/?window=inspector`);
  await page.waitForFunction(() => document.documentElement.dataset.ready === "1");
  const shown = await page.evaluate(() => ({
    title: document.title,
    page: document.querySelector("main.shell")?.getAttribute("data-page") ?? "",
    topBar: document.querySelector(".top-bar") !== null,
    uiScale: document.documentElement.style.getPropertyValue("--ui-scale"),
    noAa: document.documentElement.classList.contains("no-aa"),
  }));
  // What the browser reports of an uncaught error and of a rejection nobody handles (code the
  // test evaluates reaches the page's listeners only as "Script error.", so the events are made here).
  await page.evaluate(() => {
    window.dispatchEvent(new ErrorEvent("error", { message: "Uncaught Error: thrown in a timer", filename: `${location.origin}/assets/index.js`, lineno: 12 }));
    const rejected = Promise.reject(new Error("nobody waits"));
    rejected.catch(() => undefined);
    window.dispatchEvent(new PromiseRejectionEvent("unhandledrejection", { promise: rejected, reason: new Error("nobody waits") }));
  });
  await sleep(200);
  await push(page, { t: "flush", d: { requestId: 5, pane: true } });
  const flushed = await until("flushed", async () => (await calls(page)).find((c) => c.method === "flushed")?.params);
  const all = await calls(page);
  const saved = all.filter((c) => c.method === "save_app_settings").at(-1);
  const json = (saved?.params as { json?: string } | undefined)?.json ?? "{}";
  await page.close();
  return {
    ...shown,
    methods: [...new Set(all.map((c) => c.method ?? c.command))],
    flushed,
    pitwallAfterClose: (JSON.parse(json) as { pitwall?: unknown }).pitwall,
    uncaught: all.filter((c) => c.method === "log").map((c) => c.params),
  };
}

// The main window on a bridge that refuses `deployment_info`, as a shell without the method:
// whether it still gets ready and shows the dashboard, and what it asked.
export async function probeRefusedDeployment(dist: string): Promise<{ viewer: boolean; methods: string[]; consoleErrors: string[] }> {
  const chromium = await launchChromium();
  const site = await startStaticServer(dist, cspHeader("release"));
  const consoleErrors: string[] = [];
  try {
    const page = await chromium.browser.newPage();
    page.on("pageerror", (error) => consoleErrors.push(String(error)));
    await page.evaluateOnNewDocument(installFakeBridge, {
      load_app_settings: kFirstStartSettings,
      load_document: null,
      __refuse: { deployment_info: { code: "unknownRequest", message: "unknown request: deployment_info" } },
    });
    await page.goto(`${site.origin}/`);
    await page.waitForFunction(() => document.documentElement.dataset.ready === "1", { timeout: 15_000 });
    const viewer = await page
      .waitForSelector(".viewer", { timeout: 15_000 })
      .then(() => true)
      .catch(() => false);
    const methods = (await calls(page)).map((c) => c.method ?? c.command);
    await page.close();
    return { viewer, methods, consoleErrors };
  } finally {
    await site.close();
    await chromium.close();
  }
}

export async function probeShell(dist: string): Promise<ShellReport> {
  const chromium = await launchChromium();
  const site = await startStaticServer(dist, cspHeader("release"));
  const consoleErrors: string[] = [];
  const screenshots: string[] = [];
  try {
    const page = await chromium.browser.newPage();
    await page.setViewport({ width: 1280, height: 800 });
    page.on("console", (message) => {
      if (message.type() === "error") consoleErrors.push(message.text());
    });
    page.on("pageerror", (error) => consoleErrors.push(String(error)));
    await page.evaluateOnNewDocument(installFakeBridge, {
      app_info: { appVersion: "0.7.0", platform: "linux", channelCount: 258 },
      deployment_info: { gt7Dataset: "", makerHost: "maker.test", onlineEndpoint: "https://maker.test/api/online", version: "0.7.0", worldDataset: "" },
      load_app_settings: kFirstStartSettings,
      load_document: null,
    });
    await page.goto(`${site.origin}/`);
    // Ready (the updater starts) and the default document saved.
    await until("the end of start-up", async () => {
      const seen = await calls(page);
      const done = seen.some((c) => c.method === "updater_status") && seen.some((c) => c.method === "save_document");
      return done ? true : undefined;
    });
    const all = await calls(page);
    const start = all[0]?.at ?? 0;
    const requests = all.filter((c) => c.method !== "log").map((c) => request(c, start));
    const scriptsAt = () =>
      page.evaluate(() =>
        (performance.getEntriesByType("resource") as PerformanceResourceTiming[])
          .filter((entry) => entry.initiatorType === "script" || entry.name.endsWith(".js"))
          .map((entry) => new URL(entry.name).pathname.replace(/^\/assets\//, "").replace(/-[\w-]{8}\.js$/, ""))
          .sort(),
      );
    const scriptsAtReady = await scriptsAt();
    const root = await page.evaluate(() => ({
      lang: document.documentElement.lang,
      theme: document.documentElement.dataset.theme ?? "",
    }));

    // Another page, its top bar, and its detach button.
    await page.evaluate(() => (document.querySelector('[data-tour="nav-tools"]') as HTMLElement | null)?.click());
    await page.waitForSelector(".top-bar .detach");
    await until("the tools page", async () => ((await text(page, '[data-page="tools"]')) !== "" ? true : undefined));
    await shoot(page, "shell-top-bar", screenshots);
    await page.click(".top-bar .detach");
    const detachWindow = await until("open_window", async () => (await calls(page)).find((c) => c.method === "open_window")?.params);
    const pitwallSaved = await until("the saved pit wall", async () => {
      const saved = (await calls(page)).filter((c) => c.method === "save_app_settings").at(-1);
      if (!saved) return undefined;
      const json = (saved.params as { json?: string }).json ?? "{}";
      return (JSON.parse(json) as { pitwall?: unknown }).pitwall;
    });

    // Maintenance: the window goes inert and swallows keys.
    await push(page, { t: "notice", d: { kind: "maintenance", active: true } });
    await page.waitForSelector(".maintenance-notice");
    await shoot(page, "shell-maintenance", screenshots);
    const inertAfterMaintenance = await page.evaluate(() => (document.querySelector("main.shell") as HTMLElement).inert);
    const button = await page.evaluate(() => {
      const box = document.querySelector('[data-tour="nav-sessions"]')?.getBoundingClientRect();
      return box ? { x: box.x + box.width / 2, y: box.y + box.height / 2 } : { x: 0, y: 0 };
    });
    await page.mouse.click(button.x, button.y);
    await sleep(100);
    const clickWhileInert = await text(page, ".page-name");
    await page.keyboard.press("Escape");
    await page.keyboard.press("Tab");
    const focusInNotice = await page.evaluate(() => document.activeElement?.closest(".maintenance-notice") !== null);
    const keyWhileInert = await text(page, ".page-name");
    await push(page, { t: "notice", d: { kind: "maintenance", active: false } });

    // The update banner.
    await push(page, {
      t: "update",
      d: {
        phase: "available",
        currentVersion: "0.7.0",
        available: { version: "0.7.2", notes: "<b>fixes</b>" },
        downloadedBytes: 0,
        totalBytes: 0,
        blocker: null,
        unsupportedReason: null,
        restartRequired: false,
        error: null,
      },
    });
    await page.waitForSelector(".update-banner");
    const updateBanner = await text(page, ".update-banner h2");
    await shoot(page, "shell-update-banner", screenshots);
    await page.evaluate(() => (document.querySelector(".update-banner .update-buttons button:last-child") as HTMLElement).click());

    await page.waitForFunction(() => performance.now() > 6000);
    const scriptsLater = await scriptsAt();

    // A session that could not be saved.
    await push(page, { t: "notice", d: { kind: "persistence", sessionId: "s-12", lapId: null, state: "error", pending: 0, detail: "disk full" } });
    await page.waitForSelector(".persistence-banner");
    const persistenceBanner = await text(page, ".persistence-banner");
    await shoot(page, "shell-persistence-banner", screenshots);

    // A restore: the window reloads and shows the report once.
    await push(page, {
      t: "notice",
      d: {
        kind: "dataRestored",
        report: { sessionsAdded: 3, lapsAdded: 41, referencesAdded: 2, eventsAdded: 5, filesAdded: 7, skipped: 1, setupsAdded: 4, warnings: ["<i>a warning</i>"] },
      },
    });
    await page.waitForSelector(".restore-report", { timeout: 10_000 });
    const restoreReport = await text(page, ".restore-report");
    const again = await until("the start after the restore", async () => {
      const seen = await calls(page);
      return seen.some((c) => c.method === "updater_status") ? seen : undefined;
    });
    const restoreAfterReload = {
      retention: again.some((c) => c.method === "apply_retention"),
      detectGame: again.some((c) => JSON.stringify(c.params ?? null).includes("detectGame")),
    };
    await shoot(page, "shell-restore-report", screenshots);
    await page.close();
    const pane = await probePane(chromium.browser, site.origin);
    return {
      pane,
      consoleErrors,
      requests,
      lang: root.lang,
      theme: root.theme,
      detachWindow,
      pitwallSaved,
      inertAfterMaintenance,
      clickWhileInert,
      keyWhileInert,
      focusInNotice,
      updateBanner,
      persistenceBanner,
      restoreReport,
      restoreAfterReload,
      scriptsAtReady,
      scriptsLater,
      screenshots,
    };
  } finally {
    await site.close();
    await chromium.close();
  }
}

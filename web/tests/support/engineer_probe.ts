// The Remote engineer page on the release page in the fake desktop shell, driven by the link's
// scripted "remote" events: sharing with two engineers (the pill and their badges), the two
// cards while off, following a driver on gt7 while the own game is acc (the document switches
// and comes back after the link goes off), a preset sent, the desk (the driver's screen drawn
// live and the last lap against the best in the study), a forced library sync pass over three
// completed sessions, each pill, the driver's message toast for its 20 s, and a pane opened
// while following, which sends no `save_document` (one opened while off does).
import { mkdir } from "node:fs/promises";
import { dirname } from "node:path";

import type { Browser, Page } from "puppeteer-core";

import { launchChromium } from "./chromium";
import { installFakeBridge } from "./fake_bridge";
import { cspHeader } from "./policy";
import { screenshotPath } from "./policy_probe";
import { kOwnAnalyses, kOwnLaps, kOwnTrace, kStudySessions, kTrackMap } from "./study_answers";
import { startStaticServer } from "./static_server";
import { until } from "./waiting";

export interface EngineerPageReport {
  pillSharing: string;
  engineerBadges: string[];
  cardTitles: string[];
  connectDisabled: boolean;
  pillFollowing: string;
  followedGame: string;
  restoredGame: string;
  presetSent: unknown;
  deskWidgets: number; // widgets the desk draws of the driver's first screen
  deskTimes: string;
  deskStudy: { single: string; text: string };
  syncCopied: number; // copy_synced_session calls of the forced pass
  syncExports: unknown[];
  syncStatus: string;
  pillReconnecting: string;
  toastText: string;
  toastMs: number; // how long the box message stayed, to the nearest second
  paneSaves: number; // save_document calls of a pane opened while following
  paneSavesOff: number; // the same pane opened while the link is off
  sentToast: boolean; // the "Message sent" toast after the preset
  screenshots: string[];
  consoleErrors: string[];
}

async function shoot(page: Page, name: string, list: string[]): Promise<void> {
  const path = screenshotPath(name);
  await mkdir(dirname(path), { recursive: true });
  await page.screenshot({ path: path as `${string}.png`, fullPage: true });
  list.push(path);
}

const kSyncSessions = ["s1", "s2", "s3"].map((id, at) => ({ id, source: "live", laps: 3 + at, status: "closed", endedMs: 1_800_000_000_000 + at, trackName: "Track" }));

// A pane of the dashboard page opened while the link has the given status, its stored document
// missing (so a fresh one is made, which a window not following saves): its save_document calls
// 3 s after it is ready.
async function paneSaves(browser: Browser, origin: string, status: unknown): Promise<number> {
  const pane = await browser.newPage();
  try {
    await pane.evaluateOnNewDocument(installFakeBridge, {
      load_app_settings: JSON.stringify({ game: "acc", gameAuto: false, language: "en" }),
      remote_status: status,
      load_document: null,
    });
    await pane.goto(`${origin}/?window=dashboard`);
    await pane.waitForFunction(() => document.documentElement.dataset.ready === "1", { timeout: 15_000 });
    await new Promise((done) => setTimeout(done, 3000));
    return (await calls(pane, "save_document")).length;
  } finally {
    await pane.close();
  }
}

const push = (page: Page, t: string, d: unknown) => page.evaluate((message) => window.__fakeBridge.push(message), JSON.stringify({ t, d }));
const textOf = (page: Page, selector: string) => page.evaluate((s) => document.querySelector(s)?.textContent ?? "", selector);
const calls = (page: Page, method: string) => page.evaluate((m) => window.__fakeBridge.calls.filter((c) => c.method === m).map((c) => c.params), method);
const lastLoadedGame = async (page: Page) => {
  const loads = (await calls(page, "load_document")) as { game?: string }[];
  return loads.at(-1)?.game ?? "";
};

export async function probeEngineerPage(dist: string): Promise<EngineerPageReport> {
  const site = await startStaticServer(dist, cspHeader("release"));
  const chromium = await launchChromium();
  const consoleErrors: string[] = [];
  const screenshots: string[] = [];
  try {
    const page = await chromium.browser.newPage();
    await page.setViewport({ width: 1300, height: 1000 });
    page.on("console", (message) => {
      if (message.type() === "error" && !message.text().includes("Failed to load resource")) consoleErrors.push(message.text());
    });
    page.on("pageerror", (error) => consoleErrors.push(String(error)));
    await page.evaluateOnNewDocument(installFakeBridge, {
      load_app_settings: JSON.stringify({ game: "acc", gameAuto: false, language: "en" }),
      remote_status: { role: "off" },
      remote_connect: "Ana",
      // Not in the request table yet: the back end routes it across the link.
      remote_message: null,
      // The driver's library, answered across the link while following.
      list_sessions: kStudySessions.items,
      list_laps: kOwnLaps,
      lap_analyses: kOwnAnalyses,
      lap_trace: kOwnTrace,
      track_map: kTrackMap,
      // The collector's library: three completed own sessions.
      remote_sync_source: { id: "collector-1", generation: "g1" },
      query_sessions: { items: kSyncSessions, total: 3 },
      export_session: '{"format":"shared-session"}',
      copy_synced_session: null,
    });
    await page.goto(`${site.origin}/`);
    await page.waitForSelector('[data-tour="nav-more"]', { timeout: 15_000 });
    await page.waitForFunction(() => document.querySelector(".splash") === null, { timeout: 15_000 });
    await until("the status asked", async () => ((await calls(page, "remote_status")).length > 0 ? true : undefined));
    await until("the engineer page", () =>
      page.evaluate(() => {
        const button = document.querySelector('[data-tour="nav-engineer"]') as HTMLElement | null;
        if (!document.querySelector('[data-page="engineer"]')) {
          if (button) button.click();
          else (document.querySelector('[data-tour="nav-more"]') as HTMLElement).click();
        }
        return document.querySelector('[data-card="share"]') ? true : undefined;
      }),
    );

    const engineers = [
      { id: "1", name: "Bea", path: "direct" },
      { id: "2", name: "", path: "relay" },
    ];
    await push(page, "remote", { role: "sharing", code: "CODE-123", engineers });
    await page.waitForSelector(".remote-pill", { timeout: 10_000 });
    const pillSharing = await textOf(page, ".remote-pill");
    await page.waitForSelector(".remote-engineers", { timeout: 10_000 });
    const engineerBadges = await page.evaluate(() => Array.from(document.querySelectorAll(".remote-engineers li"), (li) => li.textContent ?? ""));
    await shoot(page, "engineer-sharing", screenshots);

    await push(page, "remote", { role: "off" });
    await page.waitForSelector('[data-card="connect"]', { timeout: 10_000 });
    await page.waitForFunction(() => document.querySelector(".remote-pill") === null, { timeout: 10_000 });
    const cardTitles = await page.evaluate(() => Array.from(document.querySelectorAll(".remote-card h2"), (h) => h.textContent ?? ""));
    const connectDisabled = await page.evaluate(() => (document.querySelector('[data-action="connect-driver"]') as HTMLButtonElement).disabled);
    await shoot(page, "engineer-cards", screenshots);

    await page.type('[data-card="connect"] textarea', "DRIVER-CODE");
    await page.click('[data-action="connect-driver"]');
    await until("the connect", async () => ((await calls(page, "remote_connect")).length > 0 ? true : undefined));
    await push(page, "remote", { role: "engineer", state: "connected", driver: "Ana", path: "direct" });
    await push(page, "driverState", { game: "gt7", screen: 1 });
    await until("the driver's document", async () => ((await lastLoadedGame(page)) === "gt7" ? true : undefined));
    const followedGame = await lastLoadedGame(page);
    await page.waitForSelector('[data-preset="box"]:not([disabled])', { timeout: 10_000 });
    const pillFollowing = await textOf(page, ".remote-pill");
    await page.click('[data-preset="box"]');
    await until("the preset", async () => ((await calls(page, "remote_message")).length > 0 ? true : undefined));
    const presetSent = (await calls(page, "remote_message"))[0];
    const sentToast = await until("the sent toast", () => page.evaluate(() => (document.body.textContent?.includes("Message sent") ? true : undefined)));
    await page.waitForSelector(".engineer-desk-stage .w-frame", { timeout: 15_000 });
    const deskWidgets = await page.evaluate(() => document.querySelectorAll(".engineer-desk-stage .w-frame").length);
    await page.waitForSelector('.engineer-desk-analysis [data-study="view"]', { timeout: 15_000 });
    const deskTimes = await textOf(page, ".engineer-desk-times");
    const deskStudy = await page.evaluate(() => {
      const view = document.querySelector('.engineer-desk-analysis [data-study="view"]') as HTMLElement;
      return { single: view.dataset.single ?? "", text: view.textContent ?? "" };
    });
    await shoot(page, "engineer-following", screenshots);

    await page.evaluate(() => {
      (document.querySelector(".remote-more") as HTMLDetailsElement).open = true;
    });
    await page.waitForSelector('[data-action="sync-now"]:not([disabled])', { timeout: 15_000 });
    await page.click('[data-action="sync-now"]');
    await until("the sync pass", () => page.evaluate(() => (document.querySelector(".remote-sync-status")?.textContent?.includes("copied.") ? true : undefined)));
    const syncCopied = (await calls(page, "copy_synced_session")).length;
    const syncExports = await calls(page, "export_session");
    const syncStatus = await textOf(page, ".remote-sync-status");
    await page.evaluate(() => document.querySelector('[data-card="sync"]')?.scrollIntoView());
    await shoot(page, "engineer-sync-card", screenshots);

    await push(page, "remote", { role: "engineer", state: "reconnecting", driver: "Ana", path: "direct" });
    await until("the reconnecting pill", () => page.evaluate(() => (document.querySelector(".remote-pill")?.textContent?.startsWith("Reconnecting") ? true : undefined)));
    const pillReconnecting = await textOf(page, ".remote-pill");
    await shoot(page, "engineer-pill-reconnecting", screenshots);
    const saves = await paneSaves(chromium.browser, site.origin, { role: "engineer", state: "connected", driver: "Ana", path: "direct" });
    const savesOff = await paneSaves(chromium.browser, site.origin, { role: "off" });

    await push(page, "remote", { role: "off" });
    await until("the own game back", async () => ((await lastLoadedGame(page)) === "acc" ? true : undefined));
    const restoredGame = await lastLoadedGame(page);

    await push(page, "engineerMessage", { text: "BOX BOX", kind: "box" });
    await page.waitForSelector(".engineer-toast", { timeout: 10_000 });
    const shownAt = Date.now();
    const toastText = await textOf(page, ".engineer-toast-text");
    await shoot(page, "engineer-message-toast", screenshots);
    await page.waitForFunction(() => document.querySelector(".engineer-toast") === null, { timeout: 30_000, polling: 50 });
    const toastMs = Math.round((Date.now() - shownAt) / 1000) * 1000;
    return {
      pillSharing,
      engineerBadges,
      cardTitles,
      connectDisabled,
      pillFollowing,
      followedGame,
      restoredGame,
      presetSent,
      deskWidgets,
      deskTimes,
      deskStudy,
      syncCopied,
      syncExports,
      syncStatus,
      pillReconnecting,
      toastText,
      toastMs,
      paneSaves: saves,
      paneSavesOff: savesOff,
      sentToast,
      screenshots,
      consoleErrors,
    };
  } finally {
    await chromium.close();
    await site.close();
  }
}

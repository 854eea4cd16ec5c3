// The Tracks page's marking card on the release page in the fake desktop shell, with the fake
// online service on the page's own origin ("/api/online", which `deployment_info` answers): a
// session on a learned straight with estimated boards and a stopped car. The page fetches the
// community boards once, marks a 100 ft board (unsent, asking for a sign-in), and a second
// tab's mark survives both tabs' writes; the service's requests are checked for cookies and
// authorization headers, the storage for a token. Screenshots of the card in each state.
// `probeMarkBatches`: 120 stored unsent marks wait for a sign-in on the Online page, then go
// to the service in batches of 50, 50 and 20.
import { mkdir } from "node:fs/promises";
import { dirname } from "node:path";

import type { Browser, Page } from "puppeteer-core";

import { launchChromium } from "./chromium";
import { sessionPayload, statusPayload } from "./event_payloads";
import { installFakeBridge } from "./fake_bridge";
import { createFakeOnline } from "./fake_online";
import { kTokenPattern, openFromNav, storageMatches } from "./page_nav";
import { cspHeader } from "./policy";
import { screenshotPath } from "./policy_probe";
import { startStaticServer } from "./static_server";
import { feedFrames, frameValues } from "./viewer_feed";
import { until } from "./waiting";

export interface BoardsReport {
  cookieHeaders: number;
  authHeadersBeforeSignIn: number;
  communityFetches: number;
  marked: { n: number; feet: boolean; estimatedM: number | null } | null;
  signInShown: boolean;
  marksAfterTwoTabs: number;
  tokenInStorage: boolean;
  statuses: string[];
  report: string;
  storedMarks: unknown[];
  screenshots: string[];
  consoleErrors: string[];
}

// A straight of 1,000 m along x, 10 m wide, a point every 10 m, and the corner at its end.
export function straightTrackMap(): Record<string, unknown> {
  const left: [number, number][] = [];
  const right: [number, number][] = [];
  for (let at = 0; at <= 100; ++at) {
    left.push([at * 10, 5]);
    right.push([at * 10, -5]);
  }
  const estimated = (n: number, x: number) => ({ n, feet: false, x, z: 4, left: true, source: "estimated", corner: "t1-c1", entryM: 500, reference: "" });
  return {
    id: "t1",
    key: "gt7:straight",
    name: "Test Straight",
    layout: "Full",
    quality: "learned",
    closed: false,
    left,
    right,
    walls: [],
    runoff: [],
    labels: [],
    boards: [estimated(150, 350), estimated(100, 400), estimated(50, 450)],
    marks: [],
    markSize: 1.5,
  };
}

export function boardsAnswers(): Record<string, unknown> {
  return {
    load_app_settings: JSON.stringify({ game: "gt7", gameAuto: false, language: "en" }),
    deployment_info: { gt7Dataset: "", worldDataset: "", makerHost: "", onlineEndpoint: "/api/online", version: "0.7.0" },
    track_pack_info: { layouts: 3, surveyed: 1, built: "2026-12-01" },
    track_world_info: { circuits: 25, built: "2026-12-01" },
    track_catalog: { layouts: [], circuits: [] },
    track_map: straightTrackMap(),
  };
}

export const boardsSession = () =>
  sessionPayload({
    sessionId: "s1",
    state: "ON_TRACK",
    track: { id: "t1", name: "Test Straight", learning: false, points: Array.from({ length: 101 }, (_, at) => [at * 10, 0] as [number, number]) },
  });

export const carValues = (x: number, z: number, speed: number) => frameValues({ "motion.position.x": x, "motion.position.z": z, "vehicle.speed": speed });

const push = (page: Page, message: unknown) => page.evaluate((m) => window.__fakeBridge.push(m), message as Record<string, unknown>);

async function shoot(page: Page, name: string, list: string[]): Promise<void> {
  const path = screenshotPath(name);
  await mkdir(dirname(path), { recursive: true });
  const card = await page.$('[data-section="boards"]');
  if (card) await card.screenshot({ path: path as `${string}.png` });
  else await page.screenshot({ path: path as `${string}.png` });
  list.push(path);
}

export const statusOf = (page: Page) => page.evaluate(() => document.querySelector(".boards-status")?.getAttribute("data-status") ?? "");

// A tab on the Tracks page in the live session, the car fed at 60 frames a second; `stored`
// is put in the local storage before the page's scripts run, unless a key is there already.
export async function openTracksTab(browser: Browser, origin: string, consoleErrors: string[], stored: Record<string, string> = {}): Promise<Page> {
  const page = await browser.newPage();
  await page.setViewport({ width: 1300, height: 1000 });
  page.on("console", (message) => {
    if (message.type() === "error" && !message.text().includes("Failed to load resource")) consoleErrors.push(message.text());
  });
  page.on("pageerror", (error) => consoleErrors.push(String(error)));
  await page.evaluateOnNewDocument(installFakeBridge, boardsAnswers());
  await page.evaluateOnNewDocument((entries: Record<string, string>) => {
    for (const [key, value] of Object.entries(entries)) if (localStorage.getItem(key) === null) localStorage.setItem(key, value);
  }, stored);
  await page.goto(`${origin}/`);
  await page.waitForSelector('[data-tour="nav-more"]', { timeout: 15_000 });
  await openFromNav(page, "tracks");
  await page.waitForFunction(() => document.querySelector(".splash") === null, { timeout: 15_000 });
  await push(page, { t: "status", d: statusPayload({ state: "CONNECTED", source: "live", game: "gt7" }) });
  await push(page, { t: "session", d: boardsSession() });
  await page.evaluate(feedFrames, carValues(469.2, 3, 0.2), 60);
  await page.waitForSelector('[data-section="boards"]', { timeout: 15_000 });
  return page;
}

export async function openCard(page: Page): Promise<void> {
  if ((await page.$eval('[data-section="boards"]', (card) => card.getAttribute("data-open"))) !== "1") await page.click('[data-action="toggle-boards"]');
  await page.waitForSelector(".boards-status", { timeout: 10_000 });
}

const storedMarks = (page: Page) =>
  page.evaluate(() => {
    try {
      const stored = JSON.parse(localStorage.getItem("varnell.boards.v1") ?? "{}") as { mine?: unknown[] };
      return Array.isArray(stored.mine) ? stored.mine : [];
    } catch {
      return [];
    }
  });

async function mark(page: Page, n: string, feet: boolean): Promise<void> {
  await page.bringToFront();
  await page.select('[data-field="board-number"]', n);
  await page.click(feet ? '[data-field="unit-feet"]' : '[data-field="unit-metres"]');
  await until("the ready status", async () => ((await statusOf(page)) === "boards.mark.ready" ? true : undefined));
  await page.click('[data-action="mark-board"]');
  await page.waitForSelector('[data-part="report"]', { timeout: 5_000 });
}

export async function probeBoards(dist: string): Promise<BoardsReport> {
  const online = createFakeOnline("/api/online", [
    { trackKey: "gt7:straight", n: 150, x: 352, z: 4, left: true, feet: false, count: 4 },
    { trackKey: "gt7:straight", n: "bad", x: 1, z: 1, left: true, feet: false },
  ]);
  const site = await startStaticServer(dist, cspHeader("release"), {}, undefined, online);
  const chromium = await launchChromium();
  const consoleErrors: string[] = [];
  const screenshots: string[] = [];
  const statuses: string[] = [];
  try {
    // A cookie of the page's origin: the service must never see it.
    await chromium.browser.setCookie({ name: "session", value: "page-cookie", domain: "127.0.0.1", path: "/" });
    const first = await openTracksTab(chromium.browser, site.origin, consoleErrors);
    await shoot(first, "boards-collapsed", screenshots);
    await openCard(first);
    await until("the community download", async () => (online.seen.some((entry) => entry.method === "boards.publicList") ? true : undefined));

    // Moving: the status asks to stop and the button waits.
    await first.evaluate(feedFrames, carValues(460, 3, 12), 60);
    await until("the moving status", async () => ((await statusOf(first)) === "boards.mark.stop" ? true : undefined));
    statuses.push(await statusOf(first));
    await shoot(first, "boards-moving", screenshots);
    await first.evaluate(feedFrames, carValues(469.2, 3, 0.2), 60);
    await until("the ready status", async () => ((await statusOf(first)) === "boards.mark.ready" ? true : undefined));
    statuses.push(await statusOf(first));
    await shoot(first, "boards-ready", screenshots);

    // A second tab on the same storage, open before either mark.
    const second = await openTracksTab(chromium.browser, site.origin, consoleErrors);
    await openCard(second);

    await mark(first, "100", true);
    const report = await first.$eval('[data-part="report"]', (node) => node.textContent ?? "");
    const signInShown = (await first.$('[data-state="sign-in"]')) !== null;
    const afterFirst = (await storedMarks(first)) as { n: number; feet: boolean; estimatedM: number | null }[];
    await shoot(first, "boards-marked", screenshots);

    await second.evaluate(feedFrames, carValues(449, 3, 0.1), 60);
    await mark(second, "50", false);
    await shoot(second, "boards-second-tab", screenshots);
    const marksAfterTwoTabs = (await storedMarks(second)).length;

    const tokenInStorage = await storageMatches(first, kTokenPattern);
    const marked = afterFirst[0];
    return {
      cookieHeaders: online.seen.filter((entry) => entry.cookie !== undefined).length,
      authHeadersBeforeSignIn: online.seen.filter((entry) => entry.authorization !== undefined).length,
      communityFetches: online.seen.filter((entry) => entry.method === "boards.publicList").length,
      marked: marked ? { n: marked.n, feet: marked.feet, estimatedM: marked.estimatedM } : null,
      signInShown,
      marksAfterTwoTabs,
      tokenInStorage,
      statuses,
      report,
      storedMarks: await storedMarks(first),
      screenshots,
      consoleErrors,
    };
  } finally {
    await chromium.close();
    await site.close();
  }
}

export interface MarkBatchesReport {
  signInShown: boolean;
  // The marks of each `boards.submit`, in order, and their game ids.
  batches: number[];
  games: unknown[];
  unsentAfter: number;
  allSent: boolean;
  tokenInStorage: boolean;
  screenshots: string[];
  consoleErrors: string[];
}

// `count` unsent own marks of the straight, 1 m apart, as a driver's earlier laps left them.
function storedUnsentMarks(count: number): string {
  const mine = Array.from({ length: count }, (_, at) => ({
    id: `m${at}-abcdef`,
    createdMs: 1_766_900_000_000 + at,
    sent: false,
    gameId: "gt7",
    trackKey: "gt7:straight",
    trackName: "Test Straight",
    n: 100,
    feet: false,
    left: true,
    x: 300 + at,
    z: 4,
    entryM: 500,
    estimatedM: 400,
    alongM: null,
    corner: "t1-c1",
  }));
  return JSON.stringify({ community: [], fetchedMs: 0, mine });
}

export async function probeMarkBatches(dist: string): Promise<MarkBatchesReport> {
  const online = createFakeOnline("/api/online");
  const site = await startStaticServer(dist, cspHeader("release"), {}, undefined, online);
  const chromium = await launchChromium();
  const consoleErrors: string[] = [];
  const screenshots: string[] = [];
  try {
    const page = await openTracksTab(chromium.browser, site.origin, consoleErrors, { "varnell.boards.v1": storedUnsentMarks(120) });
    await openCard(page);
    await page.waitForSelector('[data-state="sign-in"]', { timeout: 10_000 });
    const signInShown = (await page.$('[data-state="sign-in"] [data-action="open-online"]')) !== null;
    await page.click('[data-action="open-online"]');
    await page.waitForSelector('[data-part="signin"] input[name="username"]', { timeout: 10_000 });
    await page.type('input[name="username"]', "ana");
    await page.type('input[name="password"]', "pit-lane-7");
    await page.click('[data-action="sign-in"]');
    await page.waitForSelector('[data-part="profile"]', { timeout: 10_000 });

    await openFromNav(page, "tracks");
    await openCard(page);
    await page.waitForSelector('[data-action="send-marks"]', { timeout: 10_000 });
    await shoot(page, "boards-send", screenshots);
    await page.click('[data-action="send-marks"]');
    await page.waitForSelector('[data-state="all-sent"]', { timeout: 15_000 });
    await shoot(page, "boards-all-sent", screenshots);
    const stored = (await storedMarks(page)) as { sent?: unknown }[];
    return {
      signInShown,
      batches: online.submitted.map((batch) => batch.marks.length),
      games: online.submitted.map((batch) => batch.gameId),
      unsentAfter: stored.filter((mark) => mark.sent !== true).length,
      allSent: stored.length === 120,
      tokenInStorage: await storageMatches(page, kTokenPattern),
      screenshots,
      consoleErrors,
    };
  } finally {
    await chromium.close();
    await site.close();
  }
}

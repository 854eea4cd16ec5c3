// The sessions page on the release page in the fake desktop shell, answered with the back
// end's own answers: the list, a filter change, an opened row, a lap export, a refused import,
// the record button while disconnected, deleting, the live session's card and a narrow window.
import { mkdir } from "node:fs/promises";
import { dirname } from "node:path";

import type { Page } from "puppeteer-core";

import { launchChromium } from "./chromium";
import { statusPayload, sessionPayload } from "./event_payloads";
import { type FakeBridgeRecord, installFakeBridge } from "./fake_bridge";
import { cspHeader } from "./policy";
import { screenshotPath } from "./policy_probe";
import { kFirstLaps, kImportRefusal, kLapExport, kQuerySessions, kSessionCatalog, kStorageInfo } from "./sessions_answers";
import { startStaticServer } from "./static_server";
import { sleep, until } from "./waiting";

export interface SessionsReport {
  rows: number;
  laps: number;
  csvSaved: boolean;
  importRefusedToast: boolean;
  recordDisabled: boolean;
  deleteAsked: boolean;
  // Offsets of the queries: the first, after "Next", after a filter change.
  offsets: number[];
  filterQuery: unknown;
  csvSave: unknown;
  deleted: unknown;
  currentCard: string;
  screenshots: string[];
  consoleErrors: string[];
}

const kSettings = JSON.stringify({ wizardDone: true, termsAccepted: 2, tourDone: 1, game: "gt7", gameAuto: false, language: "en" });

export function sessionAnswers(): Record<string, unknown> {
  return {
    load_app_settings: kSettings,
    // 120 matches, so that "Next" is there to press before a filter change.
    query_sessions: { ...kQuerySessions, total: 120 },
    session_catalog: kSessionCatalog,
    storage_info: kStorageInfo,
    session_metadata: null,
    list_laps: kFirstLaps,
    export_laps: kLapExport,
    save_text_file: { saved: true },
    pick_open_path: "/home/driver/friend.gt7session",
    read_text_file: '{"nope":1}',
    delete_session: null,
    update_session_metadata: null,
    __refuse: { import_session: kImportRefusal },
  };
}

const calls = (page: Page, method: string) => page.evaluate((name) => window.__fakeBridge.calls.filter((call) => call.method === name), method) as Promise<FakeBridgeRecord[]>;

async function shoot(page: Page, name: string, list: string[]): Promise<void> {
  const path = screenshotPath(name);
  await mkdir(dirname(path), { recursive: true });
  await page.screenshot({ path: path as `${string}.png`, fullPage: true });
  list.push(path);
}

export async function openSessionsPage(page: Page, origin: string): Promise<void> {
  await page.goto(`${origin}/`);
  await page.waitForSelector('[data-tour="nav-sessions"]', { timeout: 15_000 });
  await page.evaluate(() => (document.querySelector('[data-tour="nav-sessions"]') as HTMLElement).click());
}

export async function probeSessions(dist: string): Promise<SessionsReport> {
  const site = await startStaticServer(dist, cspHeader("release"));
  const chromium = await launchChromium();
  const consoleErrors: string[] = [];
  const screenshots: string[] = [];
  try {
    const page = await chromium.browser.newPage();
    await page.setViewport({ width: 1400, height: 900 });
    page.on("console", (message) => {
      if (message.type() === "error") consoleErrors.push(message.text());
    });
    page.on("pageerror", (error) => consoleErrors.push(String(error)));
    await page.evaluateOnNewDocument(installFakeBridge, sessionAnswers());
    await openSessionsPage(page, site.origin);
    await page.waitForSelector("tr[data-session]", { timeout: 15_000 });
    const rows = await page.$$eval("tr[data-session]", (list) => list.length);

    // A disconnected live source: "Record" is there but disabled.
    await page.evaluate(
      (status) => window.__fakeBridge.push({ t: "status", d: status }),
      statusPayload({ source: "live", state: "DISCONNECTED" }) as unknown as Record<string, unknown>,
    );
    const recordDisabled = await until("the record button", () => page.$eval('[data-action="record"]', (button) => (button as HTMLButtonElement).disabled).catch(() => undefined));

    // Next, then a filter change: the query starts again at offset 0.
    await page.click('[data-action="next"]');
    await until("the second page's query", async () => ((await calls(page, "query_sessions")).length >= 2 ? true : undefined));
    await page.click('[data-action="filters"]');
    await page.waitForSelector('[data-filter="origin"]');
    await page.select('[data-filter="origin"]', "own");
    await until("the filtered query", async () => ((await calls(page, "query_sessions")).length >= 3 ? true : undefined));
    const queries = await calls(page, "query_sessions");
    const offsets = queries.map((call) => (call.params as { offset: number }).offset);
    const filterQuery = queries.at(-1)?.params;
    await page.waitForSelector("tr[data-session]");
    await shoot(page, "sessions-library", screenshots);

    // Open the first row: its three laps.
    await page.click('tr[data-session] [data-action="expand"]');
    await page.waitForSelector(".sessions-expanded tr[data-lap]");
    await sleep(100);
    const laps = await page.$$eval(".sessions-expanded tr[data-lap]", (list) => list.length);
    await shoot(page, "sessions-expanded", screenshots);

    // "This lap as CSV": the answer's name and content reach the save dialog.
    await page.click('.sessions-expanded tr[data-lap="1"] [data-action="lap-csv"]');
    const csvSave = await until("the CSV save", async () => (await calls(page, "save_text_file"))[0]?.params);
    const saveParams = csvSave as { defaultName?: string; content?: string; filterName?: string; ext?: string };
    const csvSaved = saveParams.defaultName === kLapExport.name && saveParams.content === kLapExport.content && saveParams.ext === "csv";
    await until("the saved toast", () => page.evaluate(() => (document.body.innerText.includes("Saved: ") ? true : undefined)));

    // A refused import shows the back end's own text.
    await page.click('[data-action="import"]');
    const importRefusedToast = await until("the refusal toast", () => page.evaluate((text) => (document.body.innerText.includes(text) ? true : undefined), kImportRefusal.message));

    // Delete asks first, then sends delete_session with `id`.
    await page.click('tr[data-session] [data-action="delete"]');
    const deleteAsked = await until("the question", () =>
      page.evaluate(() => (document.querySelector('[role="alertdialog"]')?.textContent?.includes("This cannot be undone.") ? true : undefined)),
    );
    const beforeConfirm = (await calls(page, "delete_session")).length;
    await page.click('[data-action="confirm-delete"]');
    const deleted = await until("the delete request", async () => (await calls(page, "delete_session"))[0]?.params);
    if (beforeConfirm !== 0) throw new Error("delete_session was sent before the question was answered");

    // The live session's card, newest lap first with its reference.
    const live = sessionPayload({
      sessionId: "live-1",
      version: 3,
      track: { id: "t1", name: "Unknown Track" },
      reference: { lapId: "lv1", lap: 1, timeMs: 50_633, mode: "best", source: "geometry" },
      laps: [
        { lapId: "lv1", number: 1, timeMs: 50_633, valid: true, hasSamples: true, hasTrace: true, fuelUsed: 2.52, avgSpeed: 61.7 },
        { lapId: "lv2", number: 2, timeMs: 50_883, valid: true, hasSamples: true, hasTrace: true, fuelUsed: 2.56, avgSpeed: 61.4 },
      ],
    });
    await page.evaluate((session) => window.__fakeBridge.push({ t: "session", d: session }), live as unknown as Record<string, unknown>);
    await page.waitForSelector('[data-section="current-session"]');
    const currentCard = await page.$eval('[data-section="current-session"]', (card) => (card as HTMLElement).innerText);
    await page.evaluate(() => window.scrollTo(0, 0));
    await shoot(page, "sessions-current", screenshots);

    await page.setViewport({ width: 420, height: 860 });
    await sleep(200);
    await shoot(page, "sessions-narrow", screenshots);
    return { rows, laps, csvSaved, importRefusedToast, recordDisabled, deleteAsked, offsets, filterQuery, csvSave, deleted, currentCard, screenshots, consoleErrors };
  } finally {
    await chromium.close();
    await site.close();
  }
}

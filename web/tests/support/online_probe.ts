// The Online page on the release page in the fake desktop shell, with the fake online service
// on the page's own origin: signed out, a sign-in the service redirects (refused, not
// followed), a wrong password's banner, a sign-in (the password leaves its field), the account
// portal through the shell, the ranking loop sending 80 pending records in two passes, a new
// team and its library (only the closed own session offered for upload), an upload, feedback,
// an import opening the report, a challenge created and entered, then the feedback form as a
// coach and as a driver member sees it. The service's requests are checked for cookies and
// bearer headers, the storage for a token.
import { mkdir } from "node:fs/promises";
import { dirname } from "node:path";

import type { Page } from "puppeteer-core";

import { launchChromium } from "./chromium";
import { installFakeBridge } from "./fake_bridge";
import { createFakeOnline } from "./fake_online";
import { kTokenPattern, openFromNav, storageMatches } from "./page_nav";
import { cspHeader } from "./policy";
import { screenshotPath } from "./policy_probe";
import { type RecordingRoute, startStaticServer } from "./static_server";
import { until } from "./waiting";

export interface OnlinePageReport {
  cookieHeaders: number;
  bearerBeforeSignIn: number;
  tokenInStorage: boolean;
  redirectFollowed: boolean;
  redirectBanner: string;
  wrongPasswordBanner: string;
  portalOpened: unknown[];
  portalTabs: number;
  // The records of each `ranking.submit`, the pairs of each `ranking_ack_many`, and the wait
  // between the two submits.
  rankingBatches: number[];
  rankingAcks: number[];
  rankingGapMs: number;
  passwordCleared: boolean;
  profile: string;
  teamChoice: string;
  uploadChoices: string[];
  libraryShown: boolean;
  challengesShown: boolean;
  uploads: number;
  exported: unknown;
  ownerForm: boolean;
  feedbackNote: string;
  imported: boolean;
  importedJson: boolean;
  challengeScore: string;
  challengeResult: string;
  coachForm: boolean;
  coachMayRemoveOwners: boolean;
  driverForm: boolean;
  code63Submittable: boolean;
  methods: string[];
  screenshots: string[];
  consoleErrors: string[];
}

export const kSharedFile = JSON.stringify({
  format: "varnell-shared-session",
  summary: {
    gameId: "gt7",
    carKey: "gtr",
    trackKey: "suzuka",
    trackName: "Suzuka",
    carName: "GT-R",
    startedMs: 1_766_900_000_000,
    laps: [
      { lapId: 1, number: 1, timeMs: 93_500 },
      { lapId: 2, number: 2, timeMs: 92_045 },
    ],
  },
});

// A lap-ranking record as `ranking_pending` answers it.
const rankingRecord = (at: number) => ({
  sourceSessionId: `s${Math.floor(at / 10)}`,
  lapId: `s${Math.floor(at / 10)}-lap-${at % 10}`,
  completedMs: 1_766_900_000_000 + at * 100_000,
  timeMs: 92_000 + at,
  gameId: "gt7",
  trackKey: "suzuka",
  trackName: "Suzuka",
  carKey: "gtr",
  carName: "GT-R",
  vehicleClassKey: null,
  vehicleClassName: null,
  sessionType: "practice",
  consentGeneration: 1,
});

// 80 pending records: the back end answers at most 50 a call and drops the acknowledged ones.
const kPendingRecords = Array.from({ length: 80 }, (_, at) => rankingRecord(at));

function answers(): Record<string, unknown> {
  return {
    __sequence: { ranking_pending: [kPendingRecords.slice(0, 50), kPendingRecords.slice(50), []] },
    export_online_session: kSharedFile,
    import_session: { sessionId: "imported-1" },
    load_app_settings: JSON.stringify({ game: "gt7", gameAuto: false, language: "en" }),
    deployment_info: { gt7Dataset: "", worldDataset: "", makerHost: "varnell.test", onlineEndpoint: "/api/online", version: "0.7.0" },
    query_sessions: {
      items: [
        { id: "s1", source: "live", status: "closed", startedMs: 1_766_900_000_000, endedMs: 1_766_901_000_000, laps: 12, trackName: "Suzuka", carName: "GT-R" },
        { id: "s2", source: "live", status: "open", startedMs: 1_766_902_000_000, laps: 3, trackName: "Monza", carName: "911" },
        { id: "s3", source: "live", status: "closed", endedMs: 1_766_903_000_000, laps: 4, driver: "Bea", trackName: "Spa", carName: "M4" },
      ],
      total: 3,
    },
  };
}

async function shoot(page: Page, name: string, list: string[]): Promise<void> {
  const path = screenshotPath(name);
  await mkdir(dirname(path), { recursive: true });
  await page.screenshot({ path: path as `${string}.png`, fullPage: true });
  list.push(path);
}

const textOf = (page: Page, selector: string) => page.evaluate((s) => document.querySelector(s)?.textContent ?? "", selector);

async function type(page: Page, selector: string, text: string): Promise<void> {
  await page.click(selector, { clickCount: 3 });
  await page.keyboard.press("Backspace");
  await page.type(selector, text);
}

const bridgeCalls = (page: Page, method: string) => page.evaluate((m) => window.__fakeBridge.calls.filter((call) => call.method === m).map((call) => call.params ?? null), method);

const openOnline = (page: Page) => openFromNav(page, "online", '[data-page="online"] [data-part]');

const idle = (page: Page) => page.waitForFunction(() => !document.querySelector('[data-state="working"]'), { timeout: 10_000 });

async function signIn(page: Page, username: string, password: string): Promise<void> {
  await type(page, 'input[name="username"]', username);
  await type(page, 'input[name="password"]', password);
  await page.click('[data-action="sign-in"]');
  await page.waitForSelector('[data-part="profile"]', { timeout: 10_000 });
}

async function signOut(page: Page): Promise<void> {
  await page.click('[data-action="sign-out"]');
  await page.waitForSelector('[data-part="signin"]', { timeout: 10_000 });
}

// Joins with the code and opens the team's first shared session.
async function joinAndOpen(page: Page, code: string): Promise<void> {
  await type(page, 'input[name="invite-code"]', code);
  await page.click('[data-action="join-team"]');
  await page.waitForSelector('[data-part="library"] select[name="shared"]', { timeout: 10_000 });
  await idle(page);
  const value = await page.$eval('select[name="shared"] option:nth-child(2)', (option) => (option as HTMLOptionElement).value);
  await page.select('select[name="shared"]', value);
  await page.waitForSelector('[data-part="feedback"] li', { timeout: 10_000 });
  await idle(page);
}

export async function probeOnlinePage(dist: string): Promise<OnlinePageReport> {
  const online = createFakeOnline("/api/online");
  // Where the service redirects a sign-in: a request here is a redirect followed.
  const moved: RecordingRoute = { prefix: "/moved/", files: new Map(), seen: [] };
  const site = await startStaticServer(dist, cspHeader("release"), {}, moved, online);
  const chromium = await launchChromium();
  const consoleErrors: string[] = [];
  const screenshots: string[] = [];
  try {
    await chromium.browser.setCookie({ name: "session", value: "page-cookie", domain: "127.0.0.1", path: "/" });
    const page = await chromium.browser.newPage();
    await page.setViewport({ width: 1300, height: 1000 });
    page.on("console", (message) => {
      if (message.type() === "error" && !message.text().includes("Failed to load resource")) consoleErrors.push(message.text());
    });
    page.on("pageerror", (error) => consoleErrors.push(String(error)));
    await page.evaluateOnNewDocument(installFakeBridge, answers());
    await page.goto(`${site.origin}/`);
    await page.waitForSelector('[data-tour="nav-more"]', { timeout: 15_000 });
    await openOnline(page);
    await page.waitForFunction(() => document.querySelector(".splash") === null, { timeout: 15_000 });
    await shoot(page, "online-signed-out", screenshots);

    await type(page, 'input[name="username"]', "ana");
    await type(page, 'input[name="password"]', "pit-lane-7");
    online.misbehave.set("account.login", { redirect: "/moved/api/online" });
    await page.click('[data-action="sign-in"]');
    await page.waitForSelector('[data-error="unavailable"]', { timeout: 10_000 });
    online.misbehave.delete("account.login");
    const redirectBanner = await textOf(page, ".online-banner span");
    await page.click('[data-action="dismiss"]');

    await type(page, 'input[name="password"]', "wrong");
    await page.click('[data-action="sign-in"]');
    await page.waitForSelector('[data-error="invalidCredentials"]', { timeout: 10_000 });
    const wrongPasswordBanner = await textOf(page, ".online-banner span");
    await page.click('[data-action="dismiss"]');

    await type(page, 'input[name="password"]', "pit-lane-7");
    await page.click('[data-action="sign-in"]');
    await page.waitForSelector('[data-part="profile"]', { timeout: 10_000 });
    const bearerBeforeSignIn = online.seen.filter((entry) => entry.method === "account.login" && entry.authorization !== undefined).length;
    const profile = await textOf(page, '[data-part="profile"]');
    await shoot(page, "online-profile", screenshots);
    const tabsBefore = (await chromium.browser.pages()).length;
    await page.click('[data-part="profile"] [data-action="portal"]');
    await until("the portal", async () => ((await bridgeCalls(page, "open_online")).length > 0 ? true : undefined));
    const portalOpened = await bridgeCalls(page, "open_online");
    const portalTabs = (await chromium.browser.pages()).length - tabsBefore;

    await type(page, 'input[name="team-name"]', "Apex Motor Sport");
    await page.click('[data-action="create-team"]');
    await page.waitForSelector('[data-part="library"]', { timeout: 10_000 });
    await until("the library's lists", async () => (online.seen.some((entry) => entry.method === "session.list") ? true : undefined));
    await until("the challenges", async () => (online.seen.some((entry) => entry.method === "challenge.sources") ? true : undefined));
    await page.waitForFunction(() => !document.querySelector('[data-state="working"]'), { timeout: 10_000 });
    const teamChoice = await page.evaluate(() => (document.querySelector('select[name="team"]') as HTMLSelectElement | null)?.selectedOptions[0]?.textContent ?? "");
    const uploadChoices = await page.evaluate(() => Array.from(document.querySelectorAll('select[name="local"] option'), (option) => option.textContent ?? ""));

    // The owner uploads the closed session, opens it, leaves feedback and imports it.
    await page.click('[data-action="upload"]');
    await page.waitForSelector('select[name="shared"]', { timeout: 10_000 });
    await idle(page);
    await shoot(page, "online-team-library", screenshots);
    const exported = (await bridgeCalls(page, "export_online_session"))[0] ?? null;
    const sharedValue = await page.$eval('select[name="shared"] option:nth-child(2)', (option) => (option as HTMLOptionElement).value);
    await page.select('select[name="shared"]', sharedValue);
    await page.waitForSelector('[data-part="feedback"]', { timeout: 10_000 });
    await idle(page);
    const ownerForm = (await page.$('[data-form="feedback"]')) !== null;
    await page.select('select[name="lap"]', "2");
    await page.type('textarea[name="note"]', "Brake later\ninto the hairpin");
    await page.type('textarea[name="exercise"]', "Five laps at 90%");
    await page.click('[data-action="add-feedback"]');
    await page.waitForSelector('[data-part="feedback"] li', { timeout: 10_000 });
    await idle(page);
    const feedbackNote = await page.$eval('[data-part="feedback"] li [data-field="note"]', (node) => (node as HTMLElement).innerText);
    await shoot(page, "online-feedback", screenshots);
    await page.click('[data-action="import"]');
    await page.waitForSelector('[data-page="analysis"]', { timeout: 10_000 });
    const importCalls = await bridgeCalls(page, "import_session");
    const imported = importCalls.length === 1;
    const importedJson = (importCalls[0] as { json?: unknown } | undefined)?.json === kSharedFile;

    // A global challenge from the shared session, entered with the same session.
    await openOnline(page);
    await page.waitForSelector('[data-fold="create-challenge"]', { timeout: 10_000 });
    await idle(page);
    await page.click('[data-fold="create-challenge"] summary');
    await page.waitForSelector('input[name="title"]', { timeout: 10_000 });
    await page.type('input[name="title"]', "Suzuka sprint");
    await page.click('input[name="create-consent"]');
    await shoot(page, "online-challenge-form", screenshots);
    await page.click('[data-action="create-challenge"]');
    await page.waitForSelector('[data-part="board"]', { timeout: 10_000 });
    await idle(page);
    await page.click('input[name="consent"]');
    await page.click('[data-action="submit-challenge"]');
    await page.waitForSelector("[data-result]", { timeout: 10_000 });
    await page.waitForSelector('[data-part="board"] [data-field="score"]', { timeout: 10_000 });
    const challengeScore = await textOf(page, '[data-part="board"] [data-field="score"]');
    const challengeResult = await textOf(page, "[data-result]");
    await shoot(page, "online-challenge-board", screenshots);

    // The ranking loop's second pass, 15 s after the first, sends the other 30 records.
    const submits = () => online.seen.filter((entry) => entry.method === "ranking.submit");
    await until("the second ranking pass", async () => (submits().length >= 2 ? true : undefined), 30_000);
    await until("its acknowledgement", async () => ((await bridgeCalls(page, "ranking_ack_many")).length >= 2 ? true : undefined));
    const rankingBatches = submits().map((entry) => {
      const records = (entry.params as { records?: unknown } | undefined)?.records;
      return Array.isArray(records) ? records.length : -1;
    });
    const rankingAcks = (await bridgeCalls(page, "ranking_ack_many")).map((params) => {
      const pairs = (params as { pairs?: unknown } | null)?.pairs;
      return Array.isArray(pairs) ? pairs.length : -1;
    });
    const [firstSubmit, secondSubmit] = submits();
    const rankingGapMs = firstSubmit && secondSubmit ? secondSubmit.atMs - firstSubmit.atMs : Number.NaN;

    // The coach sees the form but may not remove the owner's feedback; a driver sees neither.
    const code = online.inviteCodes.get("Apex Motor Sport") ?? "";
    await signOut(page);
    await signIn(page, "coach", "sector-3");
    await joinAndOpen(page, code);
    const coachForm = (await page.$('[data-form="feedback"]')) !== null;
    const coachMayRemoveOwners = (await page.$('[data-action="remove-feedback"]')) !== null;
    await signOut(page);
    await signIn(page, "bea", "apex-9");
    await type(page, 'input[name="invite-code"]', code.slice(0, 63));
    const code63Submittable = await page.$eval('[data-action="join-team"]', (button) => !(button as HTMLButtonElement).disabled);
    await joinAndOpen(page, code);
    const driverForm = (await page.$('[data-form="feedback"]')) !== null;

    const passwordCleared = await page.evaluate(() => !document.body.innerHTML.includes("pit-lane-7"));
    const tokenInStorage = await storageMatches(page, kTokenPattern);
    return {
      cookieHeaders: online.seen.filter((entry) => entry.cookie !== undefined).length,
      bearerBeforeSignIn,
      tokenInStorage,
      redirectFollowed: moved.seen.length > 0,
      redirectBanner,
      wrongPasswordBanner,
      portalOpened,
      portalTabs,
      rankingBatches,
      rankingAcks,
      rankingGapMs,
      passwordCleared,
      profile,
      teamChoice,
      uploadChoices,
      libraryShown: (await page.$('[data-part="library"]')) !== null,
      challengesShown: (await page.$('[data-part="challenges"]')) !== null,
      uploads: online.seen.filter((entry) => entry.method === "session.upload").length,
      exported,
      ownerForm,
      feedbackNote,
      imported,
      importedJson,
      challengeScore,
      challengeResult,
      coachForm,
      coachMayRemoveOwners,
      driverForm,
      code63Submittable,
      methods: online.seen.map((entry) => entry.method),
      screenshots,
      consoleErrors,
    };
  } finally {
    await chromium.close();
    await site.close();
  }
}

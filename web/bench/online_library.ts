// The Online page's team library in Chromium: choosing a team whose library holds 50 shared and
// 50 local sessions, from the choice to the end of the frame that shows both lists, p95 over 30
// choices, against an anchor page of bench/anchor.ts (none of our code) fetching the same
// shared-session answer from the same fake service and filling the same two lists, in the same
// run. Goal: p95 within 2 × the anchor's. Beside the wall times, each page's main-thread task
// time per choice, which the machine's load moves far less. bench/online.ts prints it;
// scripts/online_check.ts prints its ratio line last.
import { cpus, loadavg } from "node:os";

import type { Page } from "puppeteer-core";

import { launchChromium } from "../tests/support/chromium";
import { installFakeBridge } from "../tests/support/fake_bridge";
import { createFakeOnline } from "../tests/support/fake_online";
import { kSharedFile } from "../tests/support/online_probe";
import { cspHeader } from "../tests/support/policy";
import { startStaticServer } from "../tests/support/static_server";
import { onlineAnchorSite } from "./anchor";

const kChoices = 30;
const kFactor = 2;
const kSessions = 50;

export const percentile = (values: number[], share: number) => [...values].sort((a, b) => a - b)[Math.min(values.length - 1, Math.floor(values.length * share))] ?? Number.NaN;

const localRows = Array.from({ length: kSessions }, (_, at) => ({
  id: `s${at}`,
  source: "live",
  status: "closed",
  startedMs: 1_766_900_000_000 - at * 3_600_000,
  endedMs: 1_766_901_000_000 - at * 3_600_000,
  laps: 10 + at,
  trackName: `Track ${at}`,
  carName: `Car ${at}`,
}));

export async function post(origin: string, method: string, params: Record<string, unknown>, token?: string): Promise<unknown> {
  const headers: Record<string, string> = { "content-type": "application/json" };
  if (token) headers.authorization = `Bearer ${token}`;
  const response = await fetch(`${origin}/api/online`, { method: "POST", headers, body: JSON.stringify({ version: 1, method, params }) });
  return ((await response.json()) as { data: unknown }).data;
}

// Runs in the page: chooses the team and settles with the time to the end of the frame that
// shows both full lists.
function chooseTeam(teamId: string, shared: number, local: number): Promise<number> {
  return new Promise((done) => {
    const start = performance.now();
    const shown = () =>
      document.querySelectorAll('select[name="shared"] option').length === shared + 1 &&
      document.querySelectorAll('select[name="local"] option').length === local &&
      !document.querySelector('[data-part="library"] [data-state="working"]');
    const finish = () => {
      observer.disconnect();
      requestAnimationFrame(() => {
        const channel = new MessageChannel();
        channel.port1.onmessage = () => done(performance.now() - start);
        channel.port2.postMessage(0);
      });
    };
    const observer = new MutationObserver(() => {
      if (shown()) finish();
    });
    observer.observe(document.body, { subtree: true, childList: true, attributes: true });
    const select = document.querySelector('select[name="team"]') as HTMLSelectElement;
    select.value = teamId;
    select.dispatchEvent(new Event("change", { bubbles: true }));
  });
}

export async function openSignedIn(page: Page, origin: string): Promise<void> {
  await page.goto(`${origin}/`);
  await page.waitForSelector('[data-tour="nav-more"]', { timeout: 15_000 });
  await page.evaluate(() => {
    const button = document.querySelector('[data-tour="nav-online"]') as HTMLElement | null;
    if (button) button.click();
  });
  await page.waitForSelector('input[name="username"]', { timeout: 15_000 });
  await page.type('input[name="username"]', "ana");
  await page.type('input[name="password"]', "pit-lane-7");
  await page.click('[data-action="sign-in"]');
  await page.waitForSelector('select[name="team"]', { timeout: 15_000 });
}

// The renderer's main-thread task time while `run` runs, per `count`: the work itself, which the
// machine's load moves far less than the wall time it takes.
export async function mainThreadMs(page: Page, count: number, run: () => Promise<void>): Promise<number> {
  const cdp = await page.createCDPSession();
  await cdp.send("Performance.enable");
  const taskSeconds = async () => (await cdp.send("Performance.getMetrics")).metrics.find((metric) => metric.name === "TaskDuration")?.value ?? Number.NaN;
  const before = await taskSeconds();
  await run();
  const after = await taskSeconds();
  await cdp.detach();
  return ((after - before) * 1000) / count;
}

export interface Measured {
  // The heading, the table of absolute figures and the ratio line, in the order printed.
  heading: string;
  rows: Record<string, unknown>[];
  line: string;
  met: boolean;
}

export async function measureLibraryChoice(dist: string): Promise<Measured> {
  const before = loadavg()[0] ?? Number.NaN;
  const online = createFakeOnline();
  const site = await startStaticServer(dist, cspHeader("release"), {}, undefined, online);
  const anchorSite = await startStaticServer(await onlineAnchorSite(), cspHeader("release"), {}, undefined, online);
  const chromium = await launchChromium();
  try {
    // Two teams of ana's, each with 50 shared sessions.
    const signed = (await post(site.origin, "account.login", { username: "ana", password: "pit-lane-7" })) as { token: string };
    const teams: number[] = [];
    for (const name of ["Team A", "Team B"]) {
      const { id } = (await post(site.origin, "team.create", { name }, signed.token)) as { id: number };
      teams.push(id);
      for (let at = 0; at < kSessions; ++at) await post(site.origin, "session.upload", { teamId: id, json: kSharedFile }, signed.token);
    }

    const page = await chromium.browser.newPage();
    await page.setViewport({ width: 1300, height: 1000 });
    await page.evaluateOnNewDocument(installFakeBridge, {
      load_app_settings: JSON.stringify({ game: "gt7", gameAuto: false, language: "en" }),
      deployment_info: { gt7Dataset: "", worldDataset: "", makerHost: "", onlineEndpoint: "/api/online", version: "0.7.0" },
      query_sessions: { items: localRows, total: kSessions },
    });
    await openSignedIn(page, site.origin);
    const own: number[] = [];
    for (let at = 0; at < 2; ++at) await page.evaluate(chooseTeam, String(teams[at % 2]), kSessions, kSessions);
    const ownTaskMs = await mainThreadMs(page, kChoices, async () => {
      for (let at = 0; at < kChoices; ++at) own.push(await page.evaluate(chooseTeam, String(teams[at % 2]), kSessions, kSessions));
    });
    await page.close();

    const anchor = await chromium.browser.newPage();
    await anchor.setViewport({ width: 1300, height: 1000 });
    await anchor.goto(`${anchorSite.origin}/`);
    const bare: number[] = [];
    const choose = (at: number) =>
      anchor.evaluate(
        (token, teamId, local) => (window as unknown as { __choose: (t: string, id: number, l: unknown[]) => Promise<number> }).__choose(token, teamId, local),
        signed.token,
        teams[at % 2] ?? 0,
        localRows,
      );
    for (let at = 0; at < 2; ++at) await choose(at);
    const bareTaskMs = await mainThreadMs(anchor, kChoices, async () => {
      for (let at = 0; at < kChoices; ++at) bare.push(await choose(at));
    });
    const after = loadavg()[0] ?? Number.NaN;
    const ownP95 = percentile(own, 0.95);
    const bareP95 = percentile(bare, 0.95);
    const met = ownP95 <= kFactor * bareP95;
    return {
      heading: `online team library in Chromium, ${kChoices} team choices of ${kSessions} shared and ${kSessions} local sessions (load average ${before.toFixed(2)} → ${after.toFixed(2)} on ${cpus().length} cores)`,
      rows: [
        { page: "online page, team library", choices: own.length, p50Ms: percentile(own, 0.5).toFixed(2), p95Ms: ownP95.toFixed(2), mainThreadMs: ownTaskMs.toFixed(2) },
        { page: "anchor: fetch and fill two lists", choices: bare.length, p50Ms: percentile(bare, 0.5).toFixed(2), p95Ms: bareP95.toFixed(2), mainThreadMs: bareTaskMs.toFixed(2) },
      ],
      line: `online library choice p95 ${ownP95.toFixed(2)} ms against ${kFactor} × the anchor's ${bareP95.toFixed(2)} ms (ratio ${(ownP95 / bareP95).toFixed(2)}, load average ${after.toFixed(2)}): ${met ? "met" : "missed"}`,
      met,
    };
  } finally {
    await chromium.close();
    await site.close();
    await anchorSite.close();
  }
}

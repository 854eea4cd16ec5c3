// The Online page's challenge board in Chromium: choosing a challenge whose board holds 50
// results, from the choice to the end of the frame that shows the board, p95 over 30 choices,
// against an anchor page of bench/anchor.ts (none of our code) fetching the same board from the
// same fake service and filling the same head and results table, in the same run. Goal: p95
// within 2 × the anchor's; each page's main-thread task time per choice beside.
import { cpus, loadavg } from "node:os";

import { launchChromium } from "../tests/support/chromium";
import { installFakeBridge } from "../tests/support/fake_bridge";
import { createFakeOnline } from "../tests/support/fake_online";
import { kSharedFile } from "../tests/support/online_probe";
import { cspHeader } from "../tests/support/policy";
import { startStaticServer } from "../tests/support/static_server";
import { onlineAnchorSite } from "./anchor";
import { type Measured, mainThreadMs, openSignedIn, percentile, post } from "./online_library";

const kChoices = 30;
const kFactor = 2;
const kResults = 50;

// Runs in the page: chooses the challenge and settles with the time to the end of the frame
// that shows its board with every result.
function chooseChallenge(challengeId: string, results: number): Promise<number> {
  return new Promise((done) => {
    const start = performance.now();
    const shown = () =>
      document.querySelectorAll(`[data-part="board"][data-challenge="${challengeId}"] tbody tr`).length === results &&
      !document.querySelector('[data-part="challenges"] [data-state="working"]');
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
    const select = document.querySelector('select[name="challenge"]') as HTMLSelectElement;
    select.value = challengeId;
    select.dispatchEvent(new Event("change", { bubbles: true }));
  });
}

export async function measureBoardShow(dist: string): Promise<Measured> {
  const before = loadavg()[0] ?? Number.NaN;
  const online = createFakeOnline();
  const site = await startStaticServer(dist, cspHeader("release"), {}, undefined, online);
  const anchorSite = await startStaticServer(await onlineAnchorSite(), cspHeader("release"), {}, undefined, online);
  const chromium = await launchChromium();
  try {
    // Two global challenges from one of ana's shared sessions, each with 50 ranked drivers.
    const { token } = (await post(site.origin, "account.login", { username: "ana", password: "pit-lane-7" })) as { token: string };
    const { id: teamId } = (await post(site.origin, "team.create", { name: "Team A" }, token)) as { id: number };
    const { id: sessionId } = (await post(site.origin, "session.upload", { teamId, json: kSharedFile }, token)) as { id: number };
    const now = Date.now();
    const challenges: number[] = [];
    for (const title of ["Suzuka sprint", "Suzuka endurance"]) {
      const fields = { title, scope: "global", metric: "bestLap", sessionId, startsMs: now - 86_400_000, endsMs: now + 7 * 86_400_000, confirmPublic: true };
      const { id } = (await post(site.origin, "challenge.create", fields, token)) as { id: number };
      challenges.push(id);
      const challenge = online.library.challenges.find((entry) => entry.id === id);
      if (!challenge) throw new Error("the fake service lost a challenge");
      challenge.entries = Array.from({ length: kResults }, (_, at) => ({
        user: { id: 1_000 + at, name: `Driver ${at}`, username: `driver${at}` },
        score: 90_000 + at * 137,
        meanMs: 91_500 + at * 141,
        laps: 3 + (at % 9),
      }));
    }

    const page = await chromium.browser.newPage();
    await page.setViewport({ width: 1300, height: 1000 });
    await page.evaluateOnNewDocument(installFakeBridge, {
      load_app_settings: JSON.stringify({ game: "gt7", gameAuto: false, language: "en" }),
      deployment_info: { gt7Dataset: "", worldDataset: "", makerHost: "", onlineEndpoint: "/api/online", version: "0.7.0" },
      query_sessions: { items: [], total: 0 },
    });
    await openSignedIn(page, site.origin);
    await page.waitForSelector('select[name="challenge"] option:nth-child(3)', { timeout: 15_000 });
    const own: number[] = [];
    for (let at = 0; at < 2; ++at) await page.evaluate(chooseChallenge, String(challenges[at % 2]), kResults);
    const ownTaskMs = await mainThreadMs(page, kChoices, async () => {
      for (let at = 0; at < kChoices; ++at) own.push(await page.evaluate(chooseChallenge, String(challenges[at % 2]), kResults));
    });
    await page.close();

    const anchor = await chromium.browser.newPage();
    await anchor.setViewport({ width: 1300, height: 1000 });
    await anchor.goto(`${anchorSite.origin}/`);
    const bare: number[] = [];
    const show = (at: number) =>
      anchor.evaluate(
        (signed, challengeId) => (window as unknown as { __board: (t: string, id: number) => Promise<number> }).__board(signed, challengeId),
        token,
        challenges[at % 2] ?? 0,
      );
    for (let at = 0; at < 2; ++at) await show(at);
    const bareTaskMs = await mainThreadMs(anchor, kChoices, async () => {
      for (let at = 0; at < kChoices; ++at) bare.push(await show(at));
    });
    const after = loadavg()[0] ?? Number.NaN;
    const ownP95 = percentile(own, 0.95);
    const bareP95 = percentile(bare, 0.95);
    const met = ownP95 <= kFactor * bareP95;
    return {
      heading: `online challenge board in Chromium, ${kChoices} choices of a board of ${kResults} results (load average ${before.toFixed(2)} → ${after.toFixed(2)} on ${cpus().length} cores)`,
      rows: [
        { page: "online page, challenge board", choices: own.length, p50Ms: percentile(own, 0.5).toFixed(2), p95Ms: ownP95.toFixed(2), mainThreadMs: ownTaskMs.toFixed(2) },
        { page: "anchor: fetch and fill the board", choices: bare.length, p50Ms: percentile(bare, 0.5).toFixed(2), p95Ms: bareP95.toFixed(2), mainThreadMs: bareTaskMs.toFixed(2) },
      ],
      line: `online board choice p95 ${ownP95.toFixed(2)} ms against ${kFactor} × the anchor's ${bareP95.toFixed(2)} ms (ratio ${(ownP95 / bareP95).toFixed(2)}, load average ${after.toFixed(2)}): ${met ? "met" : "missed"}`,
      met,
    };
  } finally {
    await chromium.close();
    await site.close();
    await anchorSite.close();
  }
}

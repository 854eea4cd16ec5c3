// The tracks page on the release page in the fake desktop shell, with the two datasets served
// as a fixture on the page's own origin by a recording route: the update's requests, the
// reduced bundles, the toasts online and with the server stopped, and a learned track renamed,
// split by a click, exported and an import.
import { mkdir } from "node:fs/promises";
import { dirname } from "node:path";

import type { Page } from "puppeteer-core";

import { kWorldCircuits } from "../../src/pages/tracks/datasets";
import { launchChromium } from "./chromium";
import { trackPayload } from "./event_payloads";
import { type FakeBridgeRecord, installFakeBridge } from "./fake_bridge";
import { cspHeader } from "./policy";
import { screenshotPath } from "./policy_probe";
import { type RecordingRoute, startStaticServer } from "./static_server";
import { sleep, until } from "./waiting";

export interface TracksReport {
  requests: number;
  skipped: number;
  worldFiles: number;
  bundles: number;
  toast: string;
  offlineToast: string;
  exportName: string;
  paths: string[];
  cookies: boolean;
  bundle: unknown;
  offlineText: string;
  afterSteps: { packsChanged: number; packInfo: number };
  rename: unknown;
  sectors: unknown;
  imported: unknown;
  screenshots: string[];
  consoleErrors: string[];
}

const kSettings = JSON.stringify({ wizardDone: true, termsAccepted: 2, tourDone: 1, game: "gt7", gameAuto: false, language: "en" });
const kIndex = ["tracks/spa-gp.json", "tracks/../x.json", "tracks/monza_1.json"];

// A square lap of 400 m; its points are what the preview draws.
const kPoints: [number, number][] = [];
for (let at = 0; at <= 40; ++at) kPoints.push(at <= 10 ? [at * 10, 0] : at <= 20 ? [100, (at - 10) * 10] : at <= 30 ? [100 - (at - 20) * 10, 100] : [0, 100 - (at - 30) * 10]);

export function datasetFiles(): Map<string, string> {
  const files = new Map<string, string>();
  for (const name of kWorldCircuits) files.set(`world/${name}.csv`, `x,z\n${name.length},1\n`);
  files.set("gt7/index.json", JSON.stringify({ tracks: kIndex }));
  files.set("gt7/signatures.json", JSON.stringify({ "tracks/spa-gp.json": "sig" }));
  const trackFile = (name: string) =>
    JSON.stringify({
      meta: { updated_at: "2026-12-01", author: "x" },
      edges: [{ x: 1, z: 2, hx: 0, hz: 1, side: "left", kind: "kerb", note: "dropped" }],
      corners: [{ name, apex: 0.5, speed: 1 }],
      sections: "none",
      extra: [1, 2],
    });
  files.set("gt7/tracks/spa-gp.json", trackFile("La Source"));
  files.set("gt7/tracks/monza_1.json", trackFile("Prima Variante"));
  files.set("gt7/x.json", "{}");
  return files;
}

export function tracksAnswers(): Record<string, unknown> {
  return {
    load_app_settings: kSettings,
    deployment_info: { gt7Dataset: "/ds/gt7/", worldDataset: "/ds/world/", makerHost: "", onlineEndpoint: "", version: "0.7.0" },
    track_pack_info: { layouts: 3, surveyed: 1, built: "2026-12-01" },
    track_world_info: { circuits: 25, built: "2026-12-01" },
    track_catalog: {
      layouts: [
        { id: "a", name: "Circuit X - Layout A (Reverse)", layout: "Layout A", reverse: true, surveyed: false, lengthM: 4100 },
        { id: "b", name: "Circuit X - Layout A", layout: "Layout A", reverse: false, surveyed: true, lengthM: 4100 },
        { id: "c", name: "Nürburgring - GP", layout: "GP", reverse: false, surveyed: false, lengthM: 5148 },
      ],
      circuits: [],
    },
    track_pack_needs: kIndex,
    track_pack_refresh: { info: { layouts: 3, surveyed: 1, built: "2026-12-28" }, improved: 2 },
    track_world_refresh: null,
    save_text_file: { saved: true },
    pick_open_path: "/home/driver/spa.varnelltrack.json",
    read_text_file: '{"schemaVersion":1,"name":"Imported"}',
    __refuse: { track_json: { code: "notFound", message: "no track file" } },
  };
}

const calls = (page: Page, method: string) => page.evaluate((name) => window.__fakeBridge.calls.filter((call) => call.method === name), method) as Promise<FakeBridgeRecord[]>;
const commands = async (page: Page, type: string) =>
  (await calls(page, "engine_command")).map((call) => (call.params as { cmd: { type: string } }).cmd).filter((cmd) => cmd.type === type);

async function shoot(page: Page, name: string, list: string[]): Promise<void> {
  const path = screenshotPath(name);
  await mkdir(dirname(path), { recursive: true });
  await page.screenshot({ path: path as `${string}.png`, fullPage: true });
  list.push(path);
}

const toastOf = (page: Page, tone: string) => page.evaluate((wanted) => document.querySelector(`.toast[data-tone="${wanted}"]`)?.textContent ?? undefined, tone);

export async function probeTracks(dist: string): Promise<TracksReport> {
  const route: RecordingRoute = { prefix: "/ds/", files: datasetFiles(), seen: [] };
  const site = await startStaticServer(dist, cspHeader("release"), {}, route);
  const chromium = await launchChromium();
  const consoleErrors: string[] = [];
  const screenshots: string[] = [];
  let siteOpen = true;
  try {
    const page = await chromium.browser.newPage();
    await page.setViewport({ width: 1300, height: 1000 });
    page.on("console", (message) => {
      if (message.type() === "error" && !message.text().includes("Failed to load resource")) consoleErrors.push(message.text());
    });
    page.on("pageerror", (error) => consoleErrors.push(String(error)));
    await page.evaluateOnNewDocument(installFakeBridge, tracksAnswers());
    await page.goto(`${site.origin}/`);
    await page.waitForSelector('[data-tour="nav-more"]', { timeout: 15_000 });
    await page.evaluate(() => {
      const direct = document.querySelector('[data-tour="nav-tracks"]') as HTMLElement | null;
      if (direct) direct.click();
      else (document.querySelector('[data-tour="nav-more"]') as HTMLElement).click();
    });
    await until("the tracks nav", () =>
      page.evaluate(() => {
        const button = document.querySelector('[data-tour="nav-tracks"]') as HTMLElement | null;
        if (!document.querySelector('[data-page="tracks"]')) button?.click();
        return document.querySelector('[data-page="tracks"]') ? true : undefined;
      }),
    );
    const track = trackPayload({ id: "t1", name: "Spa: GP / Night", layout: "", created: Date.UTC(2026, 11, 1), lengthM: 400, sampleCount: 41, points: kPoints, current: true });
    await page.evaluate((payload) => window.__fakeBridge.push({ t: "tracks", d: [payload] }), track as unknown as Record<string, unknown>);
    await page.waitForSelector('[data-action="update"]', { timeout: 15_000 });
    await page.waitForSelector('[data-track="t1"]');
    // The screenshots show the page, not the start-up splash over it.
    await page.waitForFunction(() => document.querySelector(".splash") === null, { timeout: 15_000 });

    // The update against the fixture datasets.
    await page.click('[data-action="update"]');
    const toast = await until("the success toast", () => toastOf(page, "success"));
    const refresh = (await calls(page, "track_pack_refresh"))[0]?.params as { bundles: Record<string, unknown> };
    const world = (await calls(page, "track_world_refresh"))[0]?.params as { files: Record<string, string> };
    await shoot(page, "tracks-updated", screenshots);
    const paths = route.seen.map((entry) => entry.path);
    const requests = route.seen.length;
    const cookies = route.seen.some((entry) => entry.cookie);

    // A learned track: rename on Enter, a sector by a click on the line, export, import.
    await page.click('[data-field="name"]', { clickCount: 3 });
    await page.type('[data-field="name"]', "Spa Night");
    await page.keyboard.press("Enter");
    const rename = await until("the rename", async () => (await commands(page, "trackRename"))[0]);
    const box = await page.$eval(".tracks-preview", (svg) => {
      const rect = svg.getBoundingClientRect();
      return { x: rect.left, y: rect.top, w: rect.width, h: rect.height };
    });
    // The bottom edge's middle: the point (50, 0) of the square, an eighth of the lap.
    const scale = Math.min(388 / 100, 268 / 100);
    await page.mouse.click(box.x + (420 - 100 * scale) / 2 + 50 * scale, box.y + (300 - 100 * scale) / 2);
    const sectors = await until("the sector", async () => (await commands(page, "trackSetSectors"))[0]);
    await page.click('[data-action="export"]');
    const saved = await until("the export", async () => (await calls(page, "save_text_file"))[0]?.params as { defaultName: string; filterName: string } | undefined);
    await page.click('[data-action="import"]');
    const imported = await until("the import", async () => (await commands(page, "trackImport"))[0]);
    await shoot(page, "tracks-learned", screenshots);

    // The server stopped: the offline toast, and the after-steps all the same.
    const packInfoBefore = (await calls(page, "track_pack_info")).length;
    await site.close();
    siteOpen = false;
    await page.evaluate(() => document.querySelectorAll(".toast").forEach((node) => (node as HTMLElement).click()));
    await sleep(100);
    await page.click('[data-action="update"]');
    const offlineText = await until("the offline toast", () => toastOf(page, "warning"), 60_000);
    await until("the after-steps", async () => ((await commands(page, "trackPacksChanged")).length >= 2 ? true : undefined));
    await until("the summaries read again", async () => ((await calls(page, "track_pack_info")).length > packInfoBefore ? true : undefined));
    await shoot(page, "tracks-offline", screenshots);
    return {
      requests,
      skipped: kIndex.filter((path) => !paths.includes(`gt7/${path}`)).length,
      worldFiles: Object.keys(world?.files ?? {}).length,
      bundles: Object.keys(refresh?.bundles ?? {}).length,
      toast: toast ? "success" : "",
      offlineToast: offlineText ? "warning" : "",
      exportName: saved?.defaultName ?? "",
      paths,
      cookies,
      bundle: refresh?.bundles["tracks/spa-gp.json"],
      offlineText: offlineText ?? "",
      afterSteps: { packsChanged: (await commands(page, "trackPacksChanged")).length, packInfo: (await calls(page, "track_pack_info")).length },
      rename,
      sectors,
      imported,
      screenshots,
      consoleErrors,
    };
  } finally {
    await chromium.close();
    if (siteOpen) await site.close();
  }
}

// The update of the built-in track maps from the two public datasets of the build: the world
// circuits (one CSV file per circuit) and the GT7 track survey (an index, signatures and one
// track file per layout). The page downloads, caps and reduces; the back end builds, stores
// and checks everything again. Every download is outside input.
import { isRecord } from "../../host/types";

export const kWorldCircuits = [
  "Austin",
  "BrandsHatch",
  "Budapest",
  "Catalunya",
  "Hockenheim",
  "IMS",
  "Melbourne",
  "MexicoCity",
  "Montreal",
  "Monza",
  "MoscowRaceway",
  "Norisring",
  "Nuerburgring",
  "Oschersleben",
  "Sakhir",
  "SaoPaulo",
  "Sepang",
  "Shanghai",
  "Silverstone",
  "Sochi",
  "Spa",
  "Spielberg",
  "Suzuka",
  "YasMarina",
  "Zandvoort",
] as const;

const kMiB = 1024 * 1024;
export const kFileCapBytes = 8 * kMiB; // one CSV or track file
export const kIndexCapBytes = 4 * kMiB; // "index.json", "signatures.json"
export const kUpdateCapBytes = 64 * kMiB; // everything one update downloads
export const kDownloadTimeoutMs = 30_000;
export const kTextCap = 200; // characters of any text a bundle keeps

const kLoopbackHosts = new Set(["localhost", "127.0.0.1", "[::1]"]);

// A failed step carries the text the offline toast shows.
export class DatasetError extends Error {}

// The base address of a dataset as the build gave it: an absolute https address without user,
// password, query or fragment, a same-origin path, or http on a loopback name. The answer ends
// with "/" so that a file name joins under it; anything else fails "invalidURL".
export function datasetBase(address: string, pageOrigin: string): string {
  if (address.startsWith("/") && !address.startsWith("//") && !address.includes("\\")) {
    const url = safeUrl(address, pageOrigin);
    if (url && url.origin === pageOrigin && url.search === "" && url.hash === "") return withSlash(url.href);
    throw new DatasetError("invalidURL");
  }
  const url = safeUrl(address);
  if (url === null) throw new DatasetError("invalidURL");
  if (url.username !== "" || url.password !== "" || url.search !== "" || url.hash !== "" || address.includes("?") || address.includes("#")) throw new DatasetError("invalidURL");
  const allowed = url.protocol === "https:" || (url.protocol === "http:" && kLoopbackHosts.has(url.hostname));
  if (!allowed) throw new DatasetError("invalidURL");
  return withSlash(url.href);
}

function safeUrl(text: string, base?: string): URL | null {
  try {
    return new URL(text, base);
  } catch {
    return null;
  }
}

function withSlash(href: string): string {
  return href.endsWith("/") ? href : `${href}/`;
}

// A dataset path the back end asked for, as written: "tracks/" and one or more letters,
// digits, "_", "." or "-", then ".json". A further "/" is never downloaded.
const kTrackPath = /^tracks\/[A-Za-z0-9_.-]+\.json$/;

export function keepDatasetPath(path: unknown): path is string {
  return typeof path === "string" && kTrackPath.test(path);
}

// What one update may still download; each body counts against it as it arrives.
export interface Budget {
  left: number;
}

export function newBudget(): Budget {
  return { left: kUpdateCapBytes };
}

export type Fetch = (url: string, init: RequestInit) => Promise<Response>;

// Reads a body under its cap and the update's budget; over either fails as an HTTP error so
// the step reports it like any refused download.
export async function readCapped(response: Response, cap: number, budget: Budget): Promise<string> {
  if (!response.ok) throw new DatasetError(`HTTP ${response.status}`);
  const tooLarge = () => new DatasetError("HTTP 413");
  const declared = Number(response.headers.get("content-length"));
  if (Number.isFinite(declared) && (declared > cap || declared > budget.left)) throw tooLarge();
  const body = response.body;
  if (!body) return "";
  const reader = body.getReader();
  const chunks: Uint8Array[] = [];
  let size = 0;
  for (;;) {
    const { done, value } = await reader.read();
    if (done) break;
    size += value.byteLength;
    budget.left -= value.byteLength;
    if (size > cap || budget.left < 0) {
      await reader.cancel().catch(() => undefined);
      throw tooLarge();
    }
    chunks.push(value);
  }
  const joined = new Uint8Array(size);
  let at = 0;
  for (const chunk of chunks) {
    joined.set(chunk, at);
    at += chunk.byteLength;
  }
  return new TextDecoder().decode(joined);
}

// One download: only to an address under a checked base, no cookies, no browser cache, no
// redirect, and at most 30 s for the answer and its body together.
export async function download(fetcher: Fetch, url: string, cap: number, budget: Budget, timeoutMs = kDownloadTimeoutMs): Promise<string> {
  const abort = new AbortController();
  const timer = setTimeout(() => abort.abort(), timeoutMs);
  try {
    const response = await fetcher(url, { credentials: "omit", cache: "no-store", redirect: "error", signal: abort.signal });
    return await readCapped(response, cap, budget);
  } catch (error) {
    if (error instanceof DatasetError) throw error;
    throw new DatasetError(abort.signal.aborted ? "timeout" : error instanceof Error ? error.message : String(error));
  } finally {
    clearTimeout(timer);
  }
}

export async function downloadJson(fetcher: Fetch, url: string, cap: number, budget: Budget): Promise<unknown> {
  const text = await download(fetcher, url, cap, budget);
  try {
    return JSON.parse(text) as unknown;
  } catch {
    throw new DatasetError("invalid JSON");
  }
}

// The track bundle handed to the back end: only these fields, finite numbers and texts of at
// most 200 characters.
export interface TrackBundle {
  meta: { updated_at: string };
  edges: Record<string, number | string>[];
  corners: Record<string, number | string>[];
  sections: Record<string, number | string>[];
}

const kEdgeFields = ["x", "z", "hx", "hz", "side", "kind"] as const;
const kCornerFields = ["name", "apex"] as const;
const kSectionFields = ["name", "start", "end"] as const;

function plainValue(value: unknown): number | string | undefined {
  if (typeof value === "number") return Number.isFinite(value) ? value : undefined;
  if (typeof value === "string") return value.slice(0, kTextCap);
  return undefined;
}

function reduceList(list: unknown, fields: readonly string[]): Record<string, number | string>[] {
  if (!Array.isArray(list)) return [];
  const kept: Record<string, number | string>[] = [];
  for (const entry of list) {
    if (!isRecord(entry)) continue;
    const out: Record<string, number | string> = {};
    for (const field of fields) {
      const value = plainValue(Object.prototype.hasOwnProperty.call(entry, field) ? entry[field] : undefined);
      if (value !== undefined) out[field] = value;
    }
    kept.push(out);
  }
  return kept;
}

// A downloaded track file reduced to its bundle; null when it is not a JSON object (skipped).
export function reduceTrackFile(file: unknown): TrackBundle | null {
  if (!isRecord(file)) return null;
  const meta = isRecord(file.meta) ? file.meta : {};
  const updated = typeof meta.updated_at === "string" ? meta.updated_at.slice(0, kTextCap) : "";
  return {
    meta: { updated_at: updated },
    edges: reduceList(file.edges, kEdgeFields),
    corners: reduceList(file.corners, kCornerFields),
    sections: reduceList(file.sections, kSectionFields),
  };
}

// Today's date in UTC as year-month-day.
export function builtDate(now: Date): string {
  return now.toISOString().slice(0, 10);
}

export type StepOutcome = { ok: true; improved: number } | { ok: false; error: string };

export interface ResultToast {
  key: "tracks.pack.updated" | "tracks.pack.upToDate" | "tracks.pack.offline";
  n?: number;
  error?: string;
  tone: "success" | "warning";
}

// The toast after both steps.
export function resultToast(worldOk: boolean, gt7: StepOutcome): ResultToast {
  if (gt7.ok) {
    if (gt7.improved > 0 || worldOk) return { key: "tracks.pack.updated", n: gt7.improved, tone: "success" };
    return { key: "tracks.pack.upToDate", tone: "success" };
  }
  if (worldOk) return { key: "tracks.pack.updated", n: 0, tone: "success" };
  return { key: "tracks.pack.offline", error: gt7.error, tone: "warning" };
}

export type Progress = { key: "tracks.pack.checking" | "tracks.pack.building" } | { key: "tracks.pack.downloading"; n: number; total: number };

// What the update reaches; the page gives the real ones, tests give fakes.
export interface UpdateWorld {
  gt7Dataset: string;
  worldDataset: string;
  origin: string; // the page's origin, for same-origin dataset paths
  fetch: Fetch;
  call: (method: string, params?: unknown) => Promise<unknown>;
  now: () => Date;
  progress: (step: Progress) => void;
}

export interface UpdateResult {
  world: boolean;
  gt7: StepOutcome;
  toast: ResultToast;
  info?: unknown; // the new pack summary the back end answered
  skipped: string[]; // the answered paths the filter refused
}

async function worldStep(world: UpdateWorld, built: string, budget: Budget): Promise<boolean> {
  try {
    const base = datasetBase(world.worldDataset, world.origin);
    const files: Record<string, string> = {};
    let n = 0;
    for (const name of kWorldCircuits) {
      world.progress({ key: "tracks.pack.downloading", n: ++n, total: kWorldCircuits.length });
      files[name] = await download(world.fetch, `${base}${name}.csv`, kFileCapBytes, budget);
    }
    await world.call("track_world_refresh", { files, built });
    return true;
  } catch {
    return false;
  }
}

function errorText(error: unknown): string {
  if (error instanceof Error) return error.message;
  if (isRecord(error) && typeof error.message === "string") return error.message;
  return String(error);
}

async function gt7Step(world: UpdateWorld, built: string, budget: Budget, skipped: string[]): Promise<{ outcome: StepOutcome; info?: unknown }> {
  try {
    const base = datasetBase(world.gt7Dataset, world.origin);
    const [index, signatures] = await Promise.all([
      downloadJson(world.fetch, `${base}index.json`, kIndexCapBytes, budget),
      downloadJson(world.fetch, `${base}signatures.json`, kIndexCapBytes, budget),
    ]);
    const needs = await world.call("track_pack_needs", { game: "gt7", index });
    const paths: unknown[] = Array.isArray(needs) ? needs : [];
    const bundles: Record<string, TrackBundle> = {};
    let n = 0;
    for (const path of paths) {
      world.progress({ key: "tracks.pack.downloading", n: ++n, total: paths.length });
      if (!keepDatasetPath(path)) {
        skipped.push(String(path));
        continue;
      }
      const bundle = reduceTrackFile(
        await downloadJson(world.fetch, `${base}${path}`, kFileCapBytes, budget).catch((error) => {
          if (errorText(error) === "invalid JSON") return null;
          throw error;
        }),
      );
      if (bundle) bundles[path] = bundle;
    }
    world.progress({ key: "tracks.pack.building" });
    const answer = await world.call("track_pack_refresh", { game: "gt7", index, signatures, bundles, built });
    const record = isRecord(answer) ? answer : {};
    const improved = typeof record.improved === "number" && Number.isFinite(record.improved) ? record.improved : 0;
    return { outcome: { ok: true, improved }, info: record.info };
  } catch (error) {
    return { outcome: { ok: false, error: errorText(error) } };
  }
}

// Steps 1 to 4: the world and GT7 steps fail independently; the caller runs the after-steps
// whatever this answers.
export async function updateTrackMaps(world: UpdateWorld): Promise<UpdateResult> {
  world.progress({ key: "tracks.pack.checking" });
  const built = builtDate(world.now());
  const budget = newBudget();
  const skipped: string[] = [];
  const worldOk = await worldStep(world, built, budget);
  const gt7 = await gt7Step(world, built, budget, skipped);
  const result: UpdateResult = { world: worldOk, gt7: gt7.outcome, toast: resultToast(worldOk, gt7.outcome), skipped };
  if (gt7.info !== undefined) result.info = gt7.info;
  return result;
}
